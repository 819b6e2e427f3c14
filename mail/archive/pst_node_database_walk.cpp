// The export's walk of one folder over the node database. Rows and attachments are read
// there; a message it cannot read, or one whose attached message is to be exported, is read
// through the library at the same position, so the walk hands over what the library's walk
// would.
#include <new>
#include <optional>
#include <vector>

#include "mail/archive/ndb_message_road.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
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

std::optional<std::vector<PwxAttachment>> ReadAttachmentsHere(const ndb::MessageObject& message,
                                                              bool embeddedAsItems) {
  try {
    return ReadNdbAttachments(message, embeddedAsItems);
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

}  // namespace

bool PstArchive::WalkNodeDatabaseFolder(int32_t folderIndex, const PstMessageCallback& onMessage,
                                        const PstAttachmentSink& onAttachment,
                                        const ProcessedMessageStep& libraryAttachments,
                                        std::string& errorText) {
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
  int32_t ndbMessages = 0;
  int32_t libraryMessages = 0;
  const uint32_t folderIdentifier = folders[folderIndex].identifier;
  int32_t position = -1;
  bool walkedAll = true;
  for (const ndb::NodeEntry& node : nodeDatabase->Nodes()) {
    if (ndb::NodeType(node.nid) != ndb::kNodeTypeNormalMessage || node.parentNid != folderIdentifier)
      continue;
    if (calls.damaged()) break;
    ++position;
    const WalkPosition at{brantic::kSourceSubMessage, position};
    std::optional<ndb::MessageObject> message;
    std::optional<ndb::MessageRowFields> fields;
    try {
      message.emplace(*nodeDatabase, node);
      fields = ReadRowFields(*message);
    } catch (const ndb::FormatError&) {
    } catch (const std::bad_alloc&) {
    }
    if (!fields) {
      ++libraryMessages;
      if (openFolderItem() && WalkLibraryMessage(calls, folderItem.get(), folderIndex, at, node.nid,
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
    if (std::optional<std::vector<PwxAttachment>> records =
            ReadAttachmentsHere(*message, !exportEmbeddedMessages)) {
      if (onAttachment) {
        for (const PwxAttachment& record : *records) onAttachment(record);
      }
      continue;
    }
    ++libraryMessages;
    if (!openFolderItem()) continue;
    PffItem item(calls);
    if (!GetMessageItem(calls, folderItem.get(), at.sourceKind, at.position, item.out()) ||
        GetItemIdentifier(calls, item.get()) != node.nid)
      continue;
    if (!libraryAttachments(calls, item.get(), row)) {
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
