#include "shell/window/folder_scanner.h"

#include <chrono>
#include <system_error>

#include "shell/window/mailbox_path.h"

namespace fs = std::filesystem;

FolderScanner::~FolderScanner() { StopAndJoin(); }

void FolderScanner::Start(const fs::path& folder, bool recursive, Found found,
                          Finished finished) {
  stop_ = false;
  std::lock_guard<std::mutex> lock(threadsMutex_);
  threads_.emplace_back([this, folder, recursive, found = std::move(found),
                         finished = std::move(finished)] {
    ScanFolder(folder, recursive, stop_, found);
    finished();
  });
}

void FolderScanner::StopAndJoin() {
  stop_ = true;
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

void FolderScanner::ScanFolder(const fs::path& folder, bool recursive,
                               const std::atomic<bool>& stop, const Found& found) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error || stop) return;
    const fs::directory_entry& entry = *entries;
    std::error_code typeError;
    if (entry.is_directory(typeError)) {
      if (recursive && !entry.is_symlink(typeError)) {
        ScanFolder(entry.path(), recursive, stop, found);
      }
      continue;
    }
    if (IsMailboxPath(entry.path())) found(entry.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
