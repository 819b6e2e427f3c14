// Pages of message rows read over the node database: each position's message node read
// directly, with the library only for a message the node database cannot read.
#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "mail/archive/ndb_message_road.h"
#include "mail/archive/pst_archive.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/message_object.h"
#include "mail/pff/pff_item.h"

using brantic::PstMessageInfo;

PstArchive::RowRead PstArchive::ReadNodeDatabaseRow(const ndb::NodeEntry& node,
                                                    int32_t folderIndex, int32_t position,
                                                    PstMessageInfo& row) const {
  try {
    const ndb::MessageObject message(*nodeDatabase, node);
    ndb::MessageRowFields fields = message.RowFields();
    row.itemType = NdbMailItemType(fields);
    if (!brantic::IsMailItemType(row.itemType)) return RowRead::kNotMail;
    row.folderIndex = folderIndex;
    row.messageIndex = position;
    row.sourceKind = brantic::kSourceSubMessage;
    row.flags = rowFlags;
    row.identifier = node.nid;
    row.parentIdentifier = node.parentNid;
    FillRowFromNdb(std::move(fields), row);
    if (countAttachments) {
      row.attachmentCount =
          row.hasAttachments ? static_cast<int32_t>(std::min<size_t>(message.AttachmentCount(), INT32_MAX))
                             : 0;
    }
    row.fromVirtualFolder = false;
    return RowRead::kRow;
  } catch (const ndb::FormatError&) {
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return RowRead::kUnopenable;
}

bool PstArchive::LoadNodeDatabasePage(GuardedPffCalls& calls, int32_t folderIndex, int32_t start,
                                      int32_t maximum, int32_t& next,
                                      std::vector<PstMessageInfo>& page, std::string& errorText) {
  std::span<const ndb::NodeEntry* const> nodes;
  try {
    nodes = nodeDatabase->MessagesByFolder().MessagesOf(folders[folderIndex].identifier);
  } catch (const std::bad_alloc&) {
    errorText = "Out of memory.";
    return false;
  }
  // The folder item is opened only for the first message read through the library.
  PffItem folderItem(calls);
  bool folderItemTried = false;
  const auto count = static_cast<int32_t>(std::min<size_t>(nodes.size(), INT32_MAX));
  // The positions are the node database's.
  folders[folderIndex].messageCount = count;
  int32_t position = std::max(start, 0);
  try {
    page.reserve(page.size() + static_cast<size_t>(std::clamp(count - position, 0, std::max(maximum, 0))));
  } catch (const std::bad_alloc&) {
    // Rows are then added one by one.
  }
  const ndb::NdbFile::RunHold runs(*nodeDatabase);
  const size_t rowsBefore = page.size();
  bool libraryUnavailable = false;
  for (int32_t visited = 0; position < count && visited < maximum && !calls.damaged(); ++visited) {
    const int32_t current = position++;
    const ndb::NodeEntry& node = *nodes[static_cast<size_t>(current)];
    PstMessageInfo row;
    RowRead read = ReadNodeDatabaseRow(node, folderIndex, current, row);
    if (read == RowRead::kUnopenable) {
      if (!folderItemTried) {
        folderItemTried = true;
        OpenFolderItem(folderIndex, folderItem.out());
      }
      if (!folderItem) {
        // Skipped, as the library's road skips a message it cannot open, so that one damaged
        // message does not hide the ones after it.
        libraryUnavailable = true;
        continue;
      }
      row = PstMessageInfo{};
      read = ReadMessageRow(calls, folderItem.get(), folderIndex, current, row, node.nid);
    }
    if (read != RowRead::kRow) continue;
    try {
      page.push_back(std::move(row));
    } catch (const std::bad_alloc&) {
      // The row is skipped; the page goes on.
    }
    if (cancelRequested) break;
  }
  next = std::max(position, start);
  if (libraryUnavailable && page.size() == rowsBefore) {
    // Nothing of the page could be read: the page fails with why the folder cannot be read.
    errorText = FolderItemFailureText();
    return false;
  }
  return true;
}
