// Counts the messages of an open archive's folders, one folder after another, on a thread
// of its own, and reports after each folder and once at the end; before the end it counts the
// messages lost with pages of the block B-tree among the unreadable ones.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class PstArchive;

class FolderCounter {
 public:
  // Called on the counter thread: the folder just counted, or -1 with final set once every
  // folder is counted. Never called after Stop has returned.
  using Report = std::function<void(int32_t folderIndex, bool final)>;

  explicit FolderCounter(PstArchive& archive);
  ~FolderCounter();
  FolderCounter(const FolderCounter&) = delete;
  FolderCounter& operator=(const FolderCounter&) = delete;

  // Stops a running count, then counts every folder from the first one; does nothing more
  // when the folder table is empty.
  void Start(Report report);
  // Stops the thread and waits for it; no final report follows.
  void Stop();
  // Counts another archive from the next start on; only while stopped.
  void UseArchive(PstArchive& archive) { archive_ = &archive; }
  // Starts again when the last count was stopped before its end; true when it did.
  bool ResumeIfUnfinished(Report report);
  // True once the last count has reported its end.
  bool Finished() const { return finished_.load(); }
  // The messages the folders count unreadable, as the last count that reported its end left
  // them; 0 before.
  int64_t UnreadableMessages() const { return unreadable_.load(); }

 private:
  void Run(Report report);

  PstArchive* archive_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int64_t> unreadable_{0};
};
