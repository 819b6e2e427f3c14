// Pages of message rows read over the node database: each position's message node read
// directly (a long page in slices side by side). A damaged message is passed over and counted;
// the library reads only a message the node database cannot read for another cause, and one it
// cannot read either is counted too.
#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "mail/archive/ndb_message_road.h"
#include "mail/archive/position_slices.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/message_object.h"
#include "mail/ndb/message_row_reader.h"
#include "mail/pff/pff_item.h"
#include "platform/large_pages.h"
#include "platform/system_queries.h"

using brantic::PstMessageInfo;

namespace {

// The attachments a row counts; none when the message's attachment table is damaged.
int32_t CountedAttachments(const ndb::NdbFile& file, const ndb::PropertyContext& message) {
  try {
    return static_cast<int32_t>(std::min<size_t>(ndb::AttachmentCountOf(file, message), INT32_MAX));
  } catch (const ndb::FormatError&) {
    return 0;
  }
}

}  // namespace

PstArchive::RowRead PstArchive::ReadNodeDatabaseRow(ndb::MessageRowReader& reader,
                                                    const ndb::NodeEntry& node,
                                                    int32_t folderIndex, int32_t position,
                                                    PstMessageInfo& row) const {
  try {
    const ndb::PropertyContext& message = reader.Properties(node);
    ndb::MessageRowFields& fields = reader.RowFields();
    row.itemType = NdbMailItemType(fields);
    if (!brantic::IsMailItemType(row.itemType)) {
      return ndb::EmailReadAsAnotherItem(*nodeDatabase, node) ? RowRead::kDamaged : RowRead::kNotMail;
    }
    row.folderIndex = folderIndex;
    row.messageIndex = position;
    row.sourceKind = brantic::kSourceSubMessage;
    row.flags = rowFlags;
    row.identifier = node.nid;
    row.parentIdentifier = node.parentNid;
    FillRowFromNdb(fields, row);
    if (countAttachments) row.attachmentCount = row.hasAttachments ? CountedAttachments(*nodeDatabase, message) : 0;
    row.fromVirtualFolder = folders[folderIndex].isVirtual;
    return RowRead::kRow;
  } catch (const ndb::FormatError&) {
    return RowRead::kDamaged;
  } catch (const ndb::UnsupportedValue&) {
  } catch (const std::bad_alloc&) {
  }
  return RowRead::kUnopenable;
}

void PstArchive::CountDamaged(PstFolderInfo& folder, int32_t start, int32_t reached,
                              const std::vector<SliceReading>& readings) {
  if (start > folder.unreadableCountedTo || reached <= folder.unreadableCountedTo) return;
  const std::vector<int32_t>& countedBefore = folder.lostBlockPositions;
  int32_t damaged = 0;
  for (const SliceReading& reading : readings) {
    for (const int32_t position : reading.damaged) {
      if (position >= folder.unreadableCountedTo && position < reached &&
          !std::binary_search(countedBefore.begin(), countedBefore.end(), position)) {
        ++damaged;
      }
    }
  }
  folder.unreadableCountedTo = reached;
  if (damaged == 0) return;
  folder.unreadableMessages += damaged;
  PstLog("ndb", ("folder_index=" + std::to_string(folder.index) + " " + std::to_string(damaged) +
                 " damaged messages passed over")
                    .c_str());
}

int64_t PstArchive::CountMessagesOnLostBlockPages(const std::atomic<bool>& stop) {
  // Between steps of this many messages the check leaves the archive to any other work.
  constexpr int32_t kStepMessages = 256;
  std::unique_lock<std::mutex> lock = LockAfterBusyWork();
  for (size_t index = 0; index < folders.size() && isOpen && nodeDatabase && !stop; ++index) {
    const auto folderIndex = static_cast<int32_t>(index);
    if (!ListsNodeDatabaseMessages(folderIndex)) continue;
    std::span<const ndb::NodeEntry* const> nodes;
    try {
      nodes = FolderMessageNodes(folderIndex);
    } catch (const std::bad_alloc&) {
      continue;
    }
    const auto count = static_cast<int32_t>(std::min<size_t>(nodes.size(), INT32_MAX));
    int32_t found = 0;
    while (folders[index].blocksCheckedTo < count && !stop) {
      // Paging waits for the mutex without raising the busy counter: it is let in here too.
      lock.unlock();
      std::this_thread::yield();
      lock = LockAfterBusyWork();
      if (!isOpen) return UnreadableMessageCount();
      PstFolderInfo& folder = folders[index];
      const int32_t end = std::min(count, folder.blocksCheckedTo + kStepMessages);
      for (int32_t position = folder.blocksCheckedTo; position < end; ++position) {
        // A position the pages have passed was counted by them when it was damaged.
        if (position < folder.unreadableCountedTo ||
            !ndb::DataBlockOnALostPage(*nodeDatabase, *nodes[static_cast<size_t>(position)])) {
          continue;
        }
        try {
          folder.lostBlockPositions.push_back(position);
        } catch (const std::bad_alloc&) {
          continue;  // left to the pages to count
        }
        ++folder.unreadableMessages;
        ++found;
      }
      folder.blocksCheckedTo = end;
    }
    if (found > 0) {
      PstLog("ndb", ("folder_index=" + std::to_string(folderIndex) + " " + std::to_string(found) +
                     " messages lost with pages of the block B-tree")
                        .c_str());
    }
  }
  return UnreadableMessageCount();
}

void PstArchive::ReadNodeDatabaseSlice(ndb::MessageRowReader& reader,
                                       std::span<const ndb::NodeEntry* const> nodes, int32_t folderIndex,
                                       PositionSlice slice, std::span<PstMessageInfo> slots,
                                       int32_t firstPosition, SliceReading& reading) const {
  reading.stoppedAt = slice.to;
  for (int32_t position = slice.from; position < slice.to; ++position) {
    PstMessageInfo& row = slots[static_cast<size_t>(position - firstPosition)];
    RowRead read = RowRead::kUnopenable;
    try {
      read = ReadNodeDatabaseRow(reader, *nodes[static_cast<size_t>(position)], folderIndex, position, row);
    } catch (const std::exception&) {
      // Left to the library like any message the node database cannot read: nothing may
      // leave a reading thread.
    }
    if (read != RowRead::kRow) row = PstMessageInfo{};
    try {
      if (read == RowRead::kUnopenable) reading.unopenable.push_back(position);
      if (read == RowRead::kDamaged) reading.damaged.push_back(position);
    } catch (const std::bad_alloc&) {
      // Passed over, as a message neither road can read.
    }
    if (cancelRequested) {
      reading.stoppedAt = position + 1;
      return;
    }
  }
}

bool PstArchive::FirstDamageIsALostBlockPage(std::span<const ndb::NodeEntry* const> nodes,
                                             const std::vector<SliceReading>& readings) const {
  for (const SliceReading& reading : readings) {
    if (!reading.damaged.empty()) {
      return ndb::RowBlocksLost(*nodeDatabase, *nodes[static_cast<size_t>(reading.damaged.front())]);
    }
  }
  return false;
}

bool PstArchive::LoadNodeDatabasePage(GuardedPffCalls& calls, int32_t folderIndex, int32_t start,
                                      int32_t maximum, int32_t& next,
                                      std::vector<PstMessageInfo>& page, std::string& errorText) {
  std::span<const ndb::NodeEntry* const> nodes;
  try {
    nodes = FolderMessageNodes(folderIndex);
  } catch (const std::bad_alloc&) {
    errorText = "Out of memory.";
    return false;
  }
  const auto count = static_cast<int32_t>(std::min<size_t>(nodes.size(), INT32_MAX));
  // The positions are the node database's.
  folders[folderIndex].messageCount = count;
  const int32_t first = std::max(start, 0);
  const int32_t last = first + std::clamp(count - first, 0, std::max(maximum, 0));
  // Every position gets a slot: the node database fills its slots, slice by slice on a few
  // threads side by side, then the library the slots of the messages it could not read, in
  // order; the slots left empty are dropped.
  const size_t rowsBefore = page.size();
  const auto positions = static_cast<size_t>(last - first);
  std::vector<PositionSlice> slices;
  std::vector<SliceReading> readings;
  try {
    slices = SlicePositions(first, last);
    readings.resize(slices.size());
    const unsigned threads = ReadingThreads(last - first, platform::GetUsableProcessorCount());
    if (positions >= kMinPositionsPerThread && page.capacity() < rowsBefore + positions) {
      platform::ReserveOnLargePages(page, rowsBefore + positions);
    }
    page.resize(rowsBefore + positions);
    const std::span<PstMessageInfo> slots(page.data() + rowsBefore, positions);
    ShareSlices(slices.size(), threads, [&](const NextSlice& nextSlice) {
      const ndb::NdbFile::RunHold runs(*nodeDatabase);
      ndb::MessageRowReader reader(*nodeDatabase);
      for (size_t index = nextSlice(); index < slices.size(); index = nextSlice()) {
        ReadNodeDatabaseSlice(reader, nodes, folderIndex, slices[index], slots, first, readings[index]);
      }
    });
  } catch (const std::bad_alloc&) {
    page.resize(rowsBefore);
    errorText = "Out of memory.";
    return false;
  }
  // A cancelled read ends where its first unfinished slice stopped.
  int32_t reached = last;
  for (size_t index = 0; index < slices.size(); ++index) {
    if (readings[index].stoppedAt < slices[index].to) {
      reached = readings[index].stoppedAt;
      break;
    }
  }
  const bool nothingRead = std::none_of(page.begin() + static_cast<std::ptrdiff_t>(rowsBefore),
                                        page.begin() + static_cast<std::ptrdiff_t>(rowsBefore) + (reached - first),
                                        [](const PstMessageInfo& row) { return row.messageIndex >= 0; });
  // Damage on every message of a page may be the file's (changed or cut since the open)
  // rather than theirs: the library is asked for them as well, and says why it cannot read.
  // A lost page of the block index is the file's own damage, which the library's open refuses.
  if (nothingRead && !FirstDamageIsALostBlockPage(nodes, readings)) {
    for (SliceReading& reading : readings) {
      try {
        reading.unopenable.insert(reading.unopenable.end(), reading.damaged.begin(), reading.damaged.end());
      } catch (const std::bad_alloc&) {
      }
      std::sort(reading.unopenable.begin(), reading.unopenable.end());
      reading.damaged.clear();
    }
  }
  const int32_t readThrough = reached;
  // The folder item is opened only for the first message read through the library.
  PffItem folderItem(calls);
  bool folderItemTried = false;
  bool libraryUnavailable = false;
  for (SliceReading& reading : readings) {
    for (int32_t position : reading.unopenable) {
      if (position >= reached) break;
      if (calls.damaged()) {
        reached = position;
        break;
      }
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
      PstMessageInfo& row = page[rowsBefore + static_cast<size_t>(position - first)];
      const uint32_t nid = nodes[static_cast<size_t>(position)]->nid;
      const RowRead read = ReadMessageRow(calls, folderItem.get(), folderIndex, position, row, nid);
      if (read != RowRead::kRow) row = PstMessageInfo{};
      // A message neither road reads is counted as a damaged one, as is e-mail both read as
      // another item.
      const bool unread = read != RowRead::kRow && (read != RowRead::kNotMail ||
                                                    ndb::EmailReadAsAnotherItem(*nodeDatabase, *nodes[static_cast<size_t>(position)]));
      if (unread && !calls.damaged()) {
        try {
          reading.damaged.push_back(position);
        } catch (const std::bad_alloc&) {
        }
      }
    }
  }
  CountDamaged(folders[folderIndex], first, readThrough, readings);
  page.resize(rowsBefore + static_cast<size_t>(reached - first));
  page.erase(std::remove_if(page.begin() + static_cast<std::ptrdiff_t>(rowsBefore), page.end(),
                            [](const PstMessageInfo& row) { return row.messageIndex < 0; }),
             page.end());
  next = std::max(reached, start);
  if (libraryUnavailable && page.size() == rowsBefore) {
    // Nothing of the page could be read: the page fails with why the folder cannot be read.
    errorText = FolderItemFailureText();
    return false;
  }
  return true;
}

bool PstArchive::LoadAllNodeDatabaseRows(int32_t folderIndex, std::string& errorText) {
  std::unique_lock<std::mutex> lock = LockAfterBusyWork();
  GuardedPffCalls calls = Calls("message_page");
  PstFolderInfo& folder = folders[folderIndex];
  // A library fault or a cancel ends the read with the rows read so far, the folder
  // incomplete.
  while (!folder.complete && !cancelRequested) {
    if (!RequireUnfaulted(errorText)) return false;
    const int32_t start = folder.loadedCount;
    const size_t rowsBefore = messages.size();
    ReserveFolderRows(folder, static_cast<size_t>(std::max(folder.messageCount - start, 0)));
    int32_t next = start;
    if (!LoadNodeDatabasePage(calls, folderIndex, start, INT32_MAX, next, messages, errorText)) return false;
    try {
      folder.cacheIndices.reserve(folder.cacheIndices.size() + (messages.size() - rowsBefore));
    } catch (const std::bad_alloc&) {
      messages.resize(rowsBefore);
      errorText = "Out of memory.";
      return false;
    }
    for (size_t index = rowsBefore; index < messages.size(); ++index) {
      folder.cacheIndices.push_back(static_cast<int32_t>(index));
    }
    folder.loadedCount = next;
    if (next >= folder.messageCount || (next <= start && messages.size() == rowsBefore)) folder.complete = true;
  }
  return true;
}
