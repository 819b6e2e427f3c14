// The message a row names, read from the node database when the archive has one.
#include <algorithm>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/archive/ndb_message_road.h"
#include "mail/archive/pst_archive.h"
#include "mail/ndb/message_object.h"

// Returns the node only when it is a normal message that the node database files under the row's
// folder. In every other case it returns nullptr, which each reader below turns into nullopt.
const ndb::NodeEntry* PstArchive::RowMessageNode(const brantic::PstMessageInfo& row) const {
  // Rows from another source, a zero identifier, an invalid folder index, or a folder whose
  // messages the node database does not list are refused before any lookup.
  if (!nodeDatabase || row.sourceKind != brantic::kSourceSubMessage || row.identifier == 0 ||
      !IsValidFolderIndex(row.folderIndex) || !ListsNodeDatabaseMessages(row.folderIndex)) {
    return nullptr;
  }
  const ndb::NodeEntry* node = nodeDatabase->FindNode(row.identifier);
  if (!node || ndb::NodeType(node->nid) != ndb::kNodeTypeNormalMessage) return nullptr;
  // Outside Lost&Found the node's parent must be the folder itself, so an identifier that now
  // names a message of another folder is refused.
  if (row.folderIndex != lostFoundFolderIndex) return node->parentNid == folders[row.folderIndex].identifier ? node : nullptr;
  // Messages in Lost&Found come from lost folders, so their parents match no listed folder.
  // Membership is tested in lostAndFoundMessages_ by binary search on nid instead, which needs
  // that list sorted by nid.
  const bool filed = std::binary_search(lostAndFoundMessages_.begin(), lostAndFoundMessages_.end(), node,
                                        [](const ndb::NodeEntry* a, const ndb::NodeEntry* b) { return a->nid < b->nid; });
  return filed ? node : nullptr;
}

std::optional<ndb::MessageBodies> PstArchive::ReadNodeDatabaseBodies(
    const brantic::PstMessageInfo& row) const {
  const ndb::NodeEntry* node = RowMessageNode(row);
  if (!node) return std::nullopt;
  // A message that cannot be opened gives nullopt, while bodies that cannot be read give empty
  // bodies. A caller can thus tell a readable message with damaged bodies from an unreadable one.
  try {
    const ndb::MessageObject message(*nodeDatabase, *node);
    try {
      return message.ShownBodies();
    } catch (const ndb::FormatError&) {
      // Damaged bodies: the library cannot read them either.
      return ndb::MessageBodies{};
    }
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

std::optional<std::vector<brantic::PwxAttachment>> PstArchive::ReadNodeDatabaseContentIdParts(
    const brantic::PstMessageInfo& row) const {
  const ndb::NodeEntry* node = RowMessageNode(row);
  if (!node) return std::nullopt;
  try {
    const ndb::MessageObject message(*nodeDatabase, *node);
    std::vector<brantic::PwxAttachment> parts;
    // Set to false by the first part whose stream fails; after that no part is kept, and the whole
    // result becomes nullopt.
    bool readWhole = true;
    // Every part is handed over unread (streamed from 0 bytes on); only those with a content
    // id are read.
    const auto keep = [&parts, &readWhole](brantic::PwxAttachment& part) {
      // Attached items, parts without a content id, and every part after a failed read are
      // dropped.
      if (part.isAttachedItem || part.contentId.empty() || !readWhole) return;
      if (part.readPieces) {
        // The stream is read whole into data, then readPieces and streamedSize are cleared so the
        // kept part carries bytes rather than a stream.
        part.data.reserve(static_cast<std::size_t>(part.streamedSize));
        readWhole = part.readPieces([&part](std::string_view piece) { part.data.append(piece); });
        part.readPieces = nullptr;
        part.streamedSize = 0;
      }
      parts.push_back(std::move(part));
    };
    std::size_t handedOver = 0;
    HandOverNdbAttachments(message, true, 0, keep, handedOver);
    // One failed read among the kept parts makes the result nullopt rather than a partial list.
    if (readWhole) return parts;
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> PstArchive::ReadNodeDatabaseAttachmentNames(
    const brantic::PstMessageInfo& row) const {
  const ndb::NodeEntry* node = RowMessageNode(row);
  if (!node) return std::nullopt;
  try {
    const ndb::MessageObject message(*nodeDatabase, *node);
    std::vector<std::string> names;
    // Every part is handed over unread, with its name.
    const auto keep = [&names](brantic::PwxAttachment& part) { names.push_back(part.fileName); };
    std::size_t handedOver = 0;
    HandOverNdbAttachments(message, true, 0, keep, handedOver);
    // A message without attachments yields an empty vector, not nullopt.
    return names;
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}
