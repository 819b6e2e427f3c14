// Looks for mailbox files in a folder on a thread of its own and hands each one found to
// the caller; a scan stops before its next entry when asked to.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FolderScanner {
 public:
  // Called on the scan thread with each mailbox file found.
  using Found = std::function<void(const std::filesystem::path& mailbox)>;
  // Called on the scan thread when the scan has ended or was stopped.
  using Finished = std::function<void()>;

  FolderScanner() = default;
  ~FolderScanner();
  FolderScanner(const FolderScanner&) = delete;
  FolderScanner& operator=(const FolderScanner&) = delete;

  // Clears the stop flag and starts a scan beside any that still runs.
  void Start(const std::filesystem::path& folder, bool recursive, Found found, Finished finished);
  // Makes every running scan stop before its next entry.
  void RequestStop() { stop_ = true; }
  // RequestStop, then waits for every scan thread.
  void StopAndJoin();
  // Joins the threads whose scans have ended; a new scan does this too.
  void JoinFinished();
  // Scan threads not joined yet.
  std::size_t threadCount();

  // Walks folder in the order the file system gives, entry by entry until stop is set:
  // sub-folders depth first when recursive, and every file whose name is a mailbox's.
  // A folder that cannot be read yields nothing.
  static void ScanFolder(const std::filesystem::path& folder, bool recursive,
                         const std::atomic<bool>& stop, const Found& found);

 private:
  std::atomic<bool> stop_{false};
  std::mutex threadsMutex_;
  struct ScanThread {
    std::shared_ptr<std::atomic<bool>> ended;
    std::thread thread;
  };
  std::vector<ScanThread> threads_;
};
