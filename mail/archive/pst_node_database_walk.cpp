// The export's walk of one folder over the node database. Rows, attachments and attached
// messages exported as ".eml" are read there, one attachment at a time; a message it cannot
// read is read through the library at the same position, so the walk hands over what the
// library's walk would.
#include <new>
#include <optional>

#include "mail/archive/ndb_message_road.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/ndb_file.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/pff_item.h"

using brantic::PstMessageInfo;
using brantic::PwxAttachment;
using brantic::PwxMsgAction;

namespace {

// The row fields the walk's callback reads; nullopt when the message cannot be read here.
std::optional<ndb::MessageRowFields> ReadRowFields(const ndb::MessageObject& message) {
  try {
    return message.RowFields();
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

// Hands the attachments over from here; false when the library must read the message, whose
// first `handedOver` records the sink already had.
bool HandOverHere(const ndb::MessageObject& message, bool embeddedAsItems, uint64_t streamAbove,
                  const PstAttachmentSink& sink, std::size_t& handedOver,
                  const NdbAttachedMessageExport& exportAttached, const PstAttachmentBuffers& buffers) {
  try {
    return HandOverNdbAttachments(message, embeddedAsItems, streamAbove, sink, handedOver, exportAttached,
                                  buffers);
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

}  // namespace

bool PstArchive::WalkNodeDatabaseFolder(int32_t folderIndex, const PstMessageCallback& onMessage,
                                        const PstAttachmentSink& onAttachment, uint64_t streamAbove,
                                        const PstAttachmentBuffers& buffers, std::string& errorText) {
  const PriorityLock lock(*this);
  if (!RequireUnfaulted(errorText)) return false;
  GuardedPffCalls calls = Calls("export_walk");
  // The folder item is opened only for the first message read through the library.
  PffItem folderItem(calls);
  bool folderItemTried = false;
  std::string folderError;
  auto openFolderItem = [&]() {
    if (!folderItemTried) {
      folderItemTried = true;
      OpenFolderItemOrFail(folderIndex, folderItem, folderError);
    }
    return static_cast<bool>(folderItem);
  };
  const auto libraryAttachments = [this, &onAttachment](GuardedPffCalls& libraryCalls, LibpffItem* message,
                                                        const PstMessageInfo&) {
    return ReadAttachments(libraryCalls, message, onAttachment, nullptr);
  };
  // Tolerant loads of attached messages stay with the library.
  const NdbAttachedMessageExport exportHere =
      tolerantMessages ? NdbAttachedMessageExport() : NodeDatabaseAttachedMessageExport(nullptr);
  int32_t ndbMessages = 0;
  int32_t libraryMessages = 0;
  int32_t position = -1;
  bool walkedAll = true;
  for (const ndb::NodeEntry* node : nodeDatabase->MessagesByFolder().MessagesOf(folders[folderIndex].identifier)) {
    if (calls.damaged()) break;
    ++position;
    const WalkPosition at{brantic::kSourceSubMessage, position};
    std::optional<ndb::MessageObject> message;
    std::optional<ndb::MessageRowFields> fields;
    try {
      message.emplace(*nodeDatabase, *node);
      fields = ReadRowFields(*message);
    } catch (const ndb::FormatError&) {
    } catch (const std::bad_alloc&) {
    }
    if (!fields) {
      ++libraryMessages;
      if (openFolderItem() && WalkLibraryMessage(calls, folderItem.get(), folderIndex, at, node->nid,
                                                 onMessage, libraryAttachments) == WalkStep::kStop) {
        walkedAll = false;
        break;
      }
      continue;
    }
    PstMessageInfo row;
    row.folderIndex = folderIndex;
    row.messageIndex = position;
    row.sourceKind = brantic::kSourceSubMessage;
    row.itemType = NdbMailItemType(*fields);
    if (!brantic::IsMailItemType(row.itemType)) continue;
    ++ndbMessages;
    row.subject = StripSubjectMarker(fields->subject);
    row.deliveryTime = fields->deliveryTime;
    if (onMessage) {
      const PwxMsgAction action = onMessage(row);
      if (action == PwxMsgAction::Stop) {
        walkedAll = false;
        break;
      }
      if (action != PwxMsgAction::Process) continue;
    }
    std::size_t handedOver = 0;
    if (HandOverHere(*message, !exportEmbeddedMessages, streamAbove, onAttachment, handedOver,
                     exportHere, buffers))
      continue;
    ++libraryMessages;
    if (!openFolderItem()) continue;
    PffItem item(calls);
    if (!GetMessageItem(calls, folderItem.get(), at.sourceKind, at.position, item.out()) ||
        GetItemIdentifier(calls, item.get()) != node->nid)
      continue;
    // The records the sink already had from here are not handed over again.
    std::size_t toPass = handedOver;
    const PstAttachmentSink rest = [&toPass, &onAttachment](PwxAttachment& record) {
      if (toPass > 0) {
        --toPass;
      } else if (onAttachment) {
        onAttachment(record);
      }
    };
    if (!ReadAttachments(calls, item.get(), rest, nullptr)) {
      walkedAll = false;
      break;
    }
  }
  // The folder's count is the number of positions the walk met.
  if (walkedAll && !calls.damaged()) folders[folderIndex].messageCount = position + 1;
  PstLog("export_walk", ("folder_index=" + std::to_string(folderIndex) + " node database " +
                         std::to_string(ndbMessages) + " library " + std::to_string(libraryMessages))
                            .c_str());
  if (calls.damaged()) {
    errorText = kLibraryFaultedText;
    return false;
  }
  if (folderItemTried && !folderItem) {
    errorText = folderError;
    return false;
  }
  return true;
}
