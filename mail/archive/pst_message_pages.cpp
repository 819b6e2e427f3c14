// Message counts on demand, pages of rows, and the message cache they fill.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "mail/pff/pff_item.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "platform/large_pages.h"

using brantic::PstMessageInfo;

int32_t PstArchive::CountFolderMessages(LibpffItem* folderItem, int32_t folderIndex) {
  GuardedPffCalls calls = Calls("message_count");
  return CountFolderMessages(calls, folderItem, folderIndex);
}

int32_t PstArchive::CountFolderMessages(GuardedPffCalls& calls, LibpffItem* folderItem,
                                        int32_t folderIndex) {
  // For a virtual folder, the message count is the number of rows already cached for it.
  if (IsValidFolderIndex(folderIndex) && folders[folderIndex].isVirtual) {
    return static_cast<int32_t>(folders[folderIndex].cacheIndices.size());
  }
  int count = 0;
  // A failed count is reported as 0 messages.
  if (!calls.GetNumberOfSubMessages(folderItem, &count)) return 0;
  return std::max(count, 0);
}

int32_t PstArchive::FolderPositionCount(GuardedPffCalls& calls, LibpffItem* folderItem,
                                        int32_t folderIndex) {
  const int32_t known = folders[folderIndex].messageCount;
  // A known count is trusted unless a node database is open. In that case the library is asked
  // again and its count wins, because messages are read by library positions.
  if (known >= 0 && !nodeDatabase) return known;
  const int32_t counted = CountFolderMessages(calls, folderItem, folderIndex);
  // When no count was known, or the recount hit a fault, the recount is returned as it stands and
  // nothing is stored.
  if (known < 0 || calls.damaged()) return counted;
  if (counted != known) {
    // The library's positions are the ones its items are read by.
    char text[160];
    std::snprintf(text, sizeof(text),
                  "folder_index=%d node database count %d, library count %d - library's kept",
                  folderIndex, known, counted);
    PstLog("count_mismatch", text);
    // For example, a stored count of 120 against a library count of 118 is logged, and 118 is kept
    // from then on.
    folders[folderIndex].messageCount = counted;
  }
  return counted;
}

int32_t PstArchive::GetFolderMessageCount(int32_t folderIndex) {
  if (!IsValidFolderIndex(folderIndex)) return 0;
  const int32_t known = folders[folderIndex].messageCount;
  // A cached non-negative count answers without taking the lock.
  if (known >= 0) return known;
  if (!isOpen) {
    // A closed archive stores 0, so later calls return early.
    folders[folderIndex].messageCount = 0;
    return 0;
  }
  std::unique_lock<std::mutex> lock = LockAfterBusyWork();
  // The archive may close or change while the lock is awaited, so both conditions are checked
  // again under it.
  if (!isOpen || !IsValidFolderIndex(folderIndex)) return 0;
  GuardedPffCalls calls = Calls("message_count");
  PffItem folderItem(calls);
  int32_t count = 0;
  if (OpenFolderItem(folderIndex, folderItem.out()))
    count = CountFolderMessages(calls, folderItem.get(), folderIndex);
  // A count of 0 is stored even when the folder item could not be opened, so the lookup is not
  // repeated.
  folders[folderIndex].messageCount = std::max(count, 0);
  return folders[folderIndex].messageCount;
}

bool PstArchive::LoadMessagePage(int32_t folderIndex, int32_t start, int32_t maximum, int32_t& next,
                                 std::vector<PstMessageInfo>& page, std::string& errorText,
                                 bool keepOpen) {
  errorText.clear();
  // next starts at start, so a failure reports no progress.
  next = start;
  if (!isOpen || !IsValidFolderIndex(folderIndex)) {
    errorText = "Invalid folder index.";
    return false;
  }
  // A virtual folder with no node-database listing has nothing to read. next jumps to its cached
  // row count.
  if (folders[folderIndex].isVirtual && !ListsNodeDatabaseMessages(folderIndex)) {
    next = static_cast<int32_t>(folders[folderIndex].cacheIndices.size());
    return true;
  }

  std::unique_lock<std::mutex> lock = LockAfterBusyWork();
  if (!RequireUnfaulted(errorText)) return false;
  GuardedPffCalls calls = Calls("message_page");
  if (nodeDatabase) {
    return LoadNodeDatabasePage(calls, folderIndex, start, maximum, next, page, errorText);
  }
  PffItem pageOnlyItem(calls);
  LibpffItem* folderItem = nullptr;
  if (keepOpen) {
    // With keepOpen, one folder item is kept open across pages. It is released and reopened only
    // when another folder is asked for.
    if (cursorItem != nullptr && cursorFolderIndex != folderIndex) ReleaseFolderCursorLocked();
    if (cursorItem == nullptr && OpenFolderItem(folderIndex, &cursorItem) &&
        cursorItem != nullptr) {
      cursorFolderIndex = folderIndex;
    }
    folderItem = cursorItem;
  } else if (OpenFolderItem(folderIndex, pageOnlyItem.out())) {
    folderItem = pageOnlyItem.get();
  }
  if (folderItem == nullptr) {
    errorText = FolderItemFailureText();
    return false;
  }

  // A fault ends the page with the rows read before it; the next page fails.
  const int32_t count = FolderPositionCount(calls, folderItem, folderIndex);
  int32_t position = start;
  // maximum limits positions visited, not rows kept, so non-mail items use up the page too. For
  // example, start 100, maximum 50 and count 120 visit positions 100 to 119 and leave next at 120.
  for (int32_t visited = 0; position < count && visited < maximum && !calls.damaged(); ++visited) {
    const int32_t current = position++;
    PstMessageInfo row;
    // Positions that give no row, whether non-mail or unopenable, are passed over without an
    // error.
    if (ReadMessageRow(calls, folderItem, folderIndex, current, row) != RowRead::kRow) continue;
    try {
      page.push_back(std::move(row));
    } catch (const std::bad_alloc&) {
      // The row is skipped; the page goes on.
    }
    if (cancelRequested) break;
  }
  // next never falls below start.
  next = std::max(position, start);
  return true;
}

void PstArchive::ReserveFolderRows(PstFolderInfo& folder, size_t pageRows) {
  // Room for the rest of a counted folder at once, so that a large folder's rows are not
  // moved each time the cache grows; at least twice the room there was, so that many small
  // folders read one after another do not move the cached rows once per folder.
  const size_t left = folder.messageCount > folder.loadedCount
                          ? static_cast<size_t>(folder.messageCount - folder.loadedCount)
                          : 0;
  // For example, with messageCount 1000, loadedCount 200 and a 50-row page, room is made for 800
  // rows.
  const size_t wanted = std::max(left, pageRows);
  try {
    // The cache is grown only when the page itself would not fit. It grows to the larger of size
    // plus wanted and twice the current capacity.
    if (messages.capacity() - messages.size() < pageRows) {
      platform::ReserveOnLargePages(messages, std::max(messages.size() + wanted, 2 * messages.capacity()));
    }
    if (folder.cacheIndices.capacity() - folder.cacheIndices.size() < pageRows)
      folder.cacheIndices.reserve(folder.cacheIndices.size() + wanted);
  } catch (const std::bad_alloc&) {
    // Rows are then added one by one.
  }
}

// Keeps messages and the folder's cacheIndices in step. If the index cannot be stored, the new row
// is removed again, so neither list holds a half-added entry.
bool PstArchive::AppendRow(int32_t folderIndex, PstMessageInfo row) {
  const auto cacheIndex = static_cast<int32_t>(messages.size());
  try {
    messages.push_back(std::move(row));
  } catch (const std::bad_alloc&) {
    return false;
  }
  try {
    folders[folderIndex].cacheIndices.push_back(cacheIndex);
  } catch (const std::bad_alloc&) {
    messages.pop_back();
    return false;
  }
  return true;
}

int32_t PstArchive::AppendFolderMessages(int32_t folderIndex,
                                         const std::vector<PstMessageInfo>& rows) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto firstIndex = static_cast<int32_t>(messages.size());
  if (!IsValidFolderIndex(folderIndex)) return firstIndex;
  // Rows that fail to append are dropped quietly; the caller gets the cache index where the first
  // row would start.
  for (const PstMessageInfo& row : rows) AppendRow(folderIndex, row);
  return firstIndex;
}

int32_t PstArchive::AppendMessagePage(int32_t folderIndex, std::vector<PstMessageInfo> page,
                                      int32_t next) {
  std::lock_guard<std::mutex> lock(mutex);
  return AppendMessagePageLocked(folderIndex, std::move(page), next);
}

std::optional<int32_t> PstArchive::TryAppendMessagePage(int32_t folderIndex,
                                                        std::vector<PstMessageInfo>& page,
                                                        int32_t next) {
  // When the mutex is busy, nullopt is returned and the page stays with the caller, since it is
  // moved only once the lock is held.
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return AppendMessagePageLocked(folderIndex, std::move(page), next);
}

int32_t PstArchive::AppendMessagePageLocked(int32_t folderIndex, std::vector<PstMessageInfo> page,
                                            int32_t next) {
  const auto firstIndex = static_cast<int32_t>(messages.size());
  if (!IsValidFolderIndex(folderIndex)) return firstIndex;
  PstFolderInfo& folder = folders[folderIndex];
  ReserveFolderRows(folder, page.size());
  for (PstMessageInfo& row : page) AppendRow(folderIndex, std::move(row));
  // loadedCount records the next library position, not the number of rows kept.
  folder.loadedCount = next;
  const int32_t count = folder.messageCount;
  // A folder is complete once next reaches a known count. When the count is unknown (negative),
  // only the caller can mark it.
  if (count >= 0 && next >= count) folder.complete = true;
  return firstIndex;
}

int32_t PstArchive::GetLoadedMessageCount(int32_t folderIndex) const {
  return IsValidFolderIndex(folderIndex) ? folders[folderIndex].loadedCount : 0;
}

bool PstArchive::IsFolderFullyLoaded(int32_t folderIndex) const {
  return IsValidFolderIndex(folderIndex) ? folders[folderIndex].complete : true;
}

std::vector<int32_t> PstArchive::GetFolderMessageIndices(int32_t folderIndex) const {
  return IsValidFolderIndex(folderIndex) ? folders[folderIndex].cacheIndices
                                         : std::vector<int32_t>();
}

bool PstArchive::LoadAllFolderMessages(int32_t folderIndex, std::string& errorText) {
  errorText.clear();
  if (!isOpen || !IsValidFolderIndex(folderIndex)) {
    errorText = "Invalid folder index.";
    return false;
  }
  if (ListsNodeDatabaseMessages(folderIndex)) return LoadAllNodeDatabaseRows(folderIndex, errorText);
  // Each round asks for every remaining position from loadedCount, with no page limit, and appends
  // the result.
  while (!folders[folderIndex].complete) {
    const int32_t start = folders[folderIndex].loadedCount;
    int32_t next = start;
    std::vector<PstMessageInfo> page;
    if (!LoadMessagePage(folderIndex, start, INT32_MAX, next, page, errorText, false)) return false;
    const bool empty = page.empty();
    AppendMessagePage(folderIndex, std::move(page), next);
    // A round that neither advances nor returns rows marks the folder complete. Without this, an
    // unknown count would loop forever.
    if (next <= start && empty) folders[folderIndex].complete = true;
  }
  return true;
}

void PstArchive::EagerLoadFolder(LibpffItem* folderItem, int32_t folderIndex,
                                 GuardedPffCalls& calls) {
  int count = 0;
  if (!calls.GetNumberOfSubMessages(folderItem, &count)) {
    // When the count is unreadable, no messages are read and none are counted as unreadable.
    folders[folderIndex].unreadableMessages = 0;
    return;
  }
  for (int32_t position = 0; position < count && !calls.damaged(); ++position) {
    ++visitedMessages;
    // Progress is reported every 64 messages across the whole walk, measured against the total
    // from the counting pass.
    if (visitedMessages % 64 == 0) {
      ReportStage("messages", static_cast<uint64_t>(visitedMessages),
                  static_cast<uint64_t>(totalMessages));
    }
    PstMessageInfo row;
    const RowRead read = ReadMessageRow(calls, folderItem, folderIndex, position, row);
    // Only unopenable items count as unreadable, not items skipped because of a library fault.
    if (read == RowRead::kUnopenable && !calls.damaged()) ++folders[folderIndex].unreadableMessages;
    if (read == RowRead::kRow) AppendRow(folderIndex, std::move(row));
  }
}
