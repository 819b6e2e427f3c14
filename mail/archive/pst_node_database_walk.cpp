// The export's walk of one folder over the node database. Rows, attachments and attached
// messages exported as ".eml" are read there, one attachment at a time. A message whose data
// are damaged keeps what was read before the damage and is marked to the sink, as is one the
// folder's contents table lists whose node was lost with a page of the node B-tree; a message
// it cannot read for another cause is read through the library at the same position, so the
// walk hands over what the library's walk would.
#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "mail/archive/damage_flags.h"
#include "mail/archive/ndb_message_road.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/ndb_file.h"
#include "mail/pff/item_properties.h"
#include "mail/pff/pff_item.h"

using brantic::PstMessageInfo;
using brantic::PwxAttachment;
using brantic::PwxMsgAction;

namespace {

// What became of a step over the node database: done, met damage in the message's own data
// (which the library cannot read either), or left to the library for another cause.
enum class Reading { kDone, kDamaged, kLibrary };

// Runs one read of a message; `read` answers false when the library must read the message.
template <typename Read>
Reading ReadHere(const Read& read) {
  try {
    return read() ? Reading::kDone : Reading::kLibrary;
  } catch (const ndb::FormatError&) {
    return Reading::kDamaged;
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return Reading::kLibrary;
}

// Tells the sink that the rest of a message's attachments were lost to damage.
void MarkDamaged(const PstAttachmentSink& sink) {
  PwxAttachment marker;
  marker.damaged = true;
  if (sink) sink(marker);
}

// The row of a message that cannot be read: what the folder's contents table says of it.
PstMessageInfo DamagedRow(int32_t folderIndex, int32_t position, const std::optional<ndb::ContentsRow>& listed) {
  PstMessageInfo row;
  row.folderIndex = folderIndex;
  row.messageIndex = position;
  row.sourceKind = brantic::kSourceSubMessage;
  row.flags = brantic::kDamageEmptyRow;
  if (listed) {
    row.subject = StripSubjectMarker(listed->subject);
    row.deliveryTime = listed->deliveryTime;
  }
  return row;
}

// The messages a folder lost with pages of the node B-tree: those its contents table names,
// and the e-mail known by a content count alone; for "Lost&Found", those of the folders lost.
struct LostRows {
  std::vector<ndb::ContentsRow> listed;
  uint32_t unlisted = 0;
};

LostRows LostRowsOf(const ndb::NdbFile& database, uint32_t folderNid, size_t found, bool lostAndFound) {
  if (lostAndFound) {
    ndb::LostFolderMessages lost = ndb::LostMessagesOfLostFolders(database);
    return {std::move(lost.listed), lost.unlisted.email};
  }
  const ndb::NodeEntry* folder = database.FindNode(folderNid);
  return {ndb::LostMessagesOf(database, folderNid),
          ndb::UnlistedLostMessages(database, folderNid, folder ? folder->parentNid : folderNid, found).email};
}

}  // namespace

bool PstArchive::WalkNodeDatabaseFolder(PriorityLock& lock, int32_t folderIndex, const PstMessageCallback& onMessage,
                                        const PstAttachmentSink& onAttachment, uint64_t streamAbove,
                                        const PstAttachmentBuffers& buffers, std::string& errorText) {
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
  int32_t damagedMessages = 0;
  int32_t position = -1;
  bool walkedAll = true;
  // Whether damage met is the messages' own: a message of the folder reads here, or a page of
  // the block index that listed their blocks is lost.
  std::optional<bool> damageIsOwn;
  const std::span<const ndb::NodeEntry* const> nodes = FolderMessageNodes(folderIndex);
  // Read when the first message that cannot be read is met.
  std::optional<ndb::FolderContents> contents;
  const auto listedRow = [&](uint32_t nid) -> std::optional<ndb::ContentsRow> {
    try {
      if (!contents) contents.emplace(*nodeDatabase, folders[folderIndex].identifier);
      return contents->Find(nid);
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
  };
  // Hands over a message that cannot be read: its row, then the marker; false on Stop.
  const auto handOverDamaged = [&](const PstMessageInfo& row) {
    ++damagedMessages;
    const PwxMsgAction action = onMessage ? onMessage(row) : PwxMsgAction::Process;
    if (action == PwxMsgAction::Process) MarkDamaged(onAttachment);
    return action != PwxMsgAction::Stop;
  };
  for (const ndb::NodeEntry* node : nodes) {
    lock.LetWaitingWorkIn();
    if (calls.damaged()) break;
    ++position;
    const WalkPosition at{brantic::kSourceSubMessage, position};
    std::optional<ndb::MessageObject> message;
    std::optional<ndb::MessageRowFields> fields;
    Reading rowRead = ReadHere([&] {
      message.emplace(*nodeDatabase, *node);
      fields = message->RowFields();
      return true;
    });
    if (rowRead == Reading::kDone) damageIsOwn = true;
    if (rowRead == Reading::kDamaged && !damageIsOwn)
      damageIsOwn = ndb::DamageIsTheMessagesOwn(*nodeDatabase, nodes, static_cast<size_t>(position));
    // Otherwise the library is asked for them as well, and says why it cannot read them.
    if (rowRead == Reading::kDamaged && !*damageIsOwn) rowRead = Reading::kLibrary;
    if (rowRead == Reading::kDamaged) {
      // Its own row cannot be read: the callback sees what the contents table has of it.
      if (!handOverDamaged(DamagedRow(folderIndex, position, listedRow(node->nid)))) {
        walkedAll = false;
        break;
      }
      continue;
    }
    if (rowRead == Reading::kLibrary) {
      ++libraryMessages;
      const WalkStep step = openFolderItem() ? WalkLibraryMessage(calls, folderItem.get(), folderIndex, at,
                                                                  node->nid, onMessage, libraryAttachments)
                                             : WalkStep::kNext;
      // A message neither road reads is handed over as a damaged one.
      if (step == WalkStep::kStop ||
          (step == WalkStep::kUnread && !calls.damaged() &&
           !handOverDamaged(DamagedRow(folderIndex, position, listedRow(node->nid))))) {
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
    if (!brantic::IsMailItemType(row.itemType)) {
      if (ndb::EmailReadAsAnotherItem(*nodeDatabase, *node) &&
          !handOverDamaged(DamagedRow(folderIndex, position, listedRow(node->nid)))) {
        walkedAll = false;
        break;
      }
      continue;
    }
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
    const Reading handOver = ReadHere([&] {
      return HandOverNdbAttachments(*message, !exportEmbeddedMessages, streamAbove, onAttachment, handedOver,
                                    exportHere, buffers);
    });
    if (handOver == Reading::kDone) continue;
    if (handOver == Reading::kDamaged) {
      // What was handed over before the damage stands.
      ++damagedMessages;
      MarkDamaged(onAttachment);
      continue;
    }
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
  // Then the messages the folder lost with pages of the node B-tree, without a position, as
  // its unreadable count has them. Items of other classes hold no attachments the export
  // would give.
  if (walkedAll && !calls.damaged() && nodeDatabase->NodesMayBeMissing() &&
      (!folders[folderIndex].isVirtual || folderIndex == lostFoundFolderIndex)) {
    std::optional<LostRows> lost;
    try {
      lost = LostRowsOf(*nodeDatabase, folders[folderIndex].identifier, nodes.size(),
                        folderIndex == lostFoundFolderIndex);
    } catch (const std::bad_alloc&) {
    }
    bool go = lost.has_value();
    for (size_t i = 0; go && i < lost->listed.size(); ++i) {
      if (ndb::MayBeEmail(lost->listed[i])) go = handOverDamaged(DamagedRow(folderIndex, -1, lost->listed[i]));
    }
    for (uint32_t i = 0; go && i < lost->unlisted; ++i) go = handOverDamaged(DamagedRow(folderIndex, -1, std::nullopt));
  }
  PstLog("export_walk", ("folder_index=" + std::to_string(folderIndex) + " node database " +
                         std::to_string(ndbMessages) + " library " + std::to_string(libraryMessages) +
                         " damaged " + std::to_string(damagedMessages))
                            .c_str());
  if (calls.damaged()) {
    errorText = kLibraryFaultedText;
    return false;
  }
  // "Lost&Found" has no folder item: what the library would read there is passed over.
  if (folderItemTried && !folderItem && !folders[folderIndex].isVirtual) {
    errorText = folderError;
    return false;
  }
  return true;
}
