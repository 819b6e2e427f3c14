/*
 * Each Start adds one thread to threads_, each with its own ended flag that is set when its scan
 * returns. JoinFinished joins only threads whose flag is set, while StopAndJoin sets stop_ and
 * joins them all. The mutex guards only the list, and joins happen outside it.
 */
#include "shell/window/folder_scanner.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <system_error>

#include "shell/window/mailbox_path.h"

namespace fs = std::filesystem;

FolderScanner::~FolderScanner() { StopAndJoin(); }

void FolderScanner::Start(const fs::path& folder, bool recursive, Found found,
                          Finished finished) {
  // Reaps the threads that have ended so the list does not grow; clearing stop_ also lets older
  // scans that are still running go on.
  JoinFinished();
  stop_ = false;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> lock(threadsMutex_);
  threads_.push_back({ended, std::thread([this, folder, recursive, ended, found = std::move(found),
                                          finished = std::move(finished)] {
                        ScanFolder(folder, recursive, stop_, found);
                        // Set first: the report of the end may join this thread.
                        *ended = true;
                        finished();
                      })});
}

void FolderScanner::StopAndJoin() {
  stop_ = true;
  std::vector<ScanThread> threads;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    // The list is swapped out so the joins run without the lock held, leaving Start and
    // threadCount usable from the threads' callbacks meanwhile.
    threads.swap(threads_);
  }
  for (ScanThread& scan : threads) {
    if (scan.thread.joinable()) scan.thread.join();
  }
}

void FolderScanner::JoinFinished() {
  std::vector<ScanThread> finished;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    // Running threads stay at the front in their order, and the ended ones move to the tail, which
    // is then moved out and erased.
    const auto ended = std::stable_partition(threads_.begin(), threads_.end(),
                                             [](const ScanThread& scan) { return !*scan.ended; });
    std::move(ended, threads_.end(), std::back_inserter(finished));
    threads_.erase(ended, threads_.end());
  }
  for (ScanThread& scan : finished) {
    if (scan.thread.joinable()) scan.thread.join();
  }
}

std::size_t FolderScanner::threadCount() {
  std::lock_guard<std::mutex> lock(threadsMutex_);
  return threads_.size();
}

void FolderScanner::ScanFolder(const fs::path& folder, bool recursive,
                               const std::atomic<bool>& stop, const Found& found) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  // increment with an error_code does not throw; an error ends this folder's walk.
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error || stop) return;
    const fs::directory_entry& entry = *entries;
    std::error_code typeError;
    // When the entry's type cannot be read, it is handled as a file and passes through the
    // mailbox-name check.
    if (entry.is_directory(typeError)) {
      // Symlinked folders are not entered.
      if (recursive && !entry.is_symlink(typeError)) {
        ScanFolder(entry.path(), recursive, stop, found);
      }
      continue;
    }
    if (IsMailboxPath(entry.path())) found(entry.path());
    // Paces the walk: each file entry costs at least 5 ms, so 1000 files take at least 5 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
