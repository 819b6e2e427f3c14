// Writes and commits files on one background thread, in the order they were handed over, so
// that an export goes on reading the mailbox while the system takes the bytes of the files
// it already created.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/aside_file.h"

class FileWriteQueue {
 public:
  // Bytes queued at most before Submit waits for the writer.
  static constexpr std::size_t kMaxQueuedBytes = std::size_t{64} << 20;

  // Starts the writer thread; when no thread can be had, Submit writes at once.
  FileWriteQueue();
  // Waits until every file handed over is written and closed.
  ~FileWriteQueue();
  FileWriteQueue(const FileWriteQueue&) = delete;
  FileWriteQueue& operator=(const FileWriteQueue&) = delete;

  // Hands over a file open for writing and the bytes it is to hold.
  void Submit(platform::AsideFile file, std::string bytes);
  // The outcomes of the files finished since the last call, oldest first: empty when every
  // byte was written and the file committed, else the reason. With waitForAll, first waits
  // until every file handed over is finished.
  std::vector<std::error_code> TakeFinished(bool waitForAll);
  // Files handed over whose outcome has not been taken yet.
  std::size_t Outstanding() const { return outstanding_; }

 private:
  struct Job {
    platform::AsideFile file;
    std::string bytes;
  };

  void RunWriter();
  static std::error_code WriteAndCommit(Job& job);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::size_t queuedBytes_ = 0;
  std::vector<std::error_code> finished_;
  bool stopping_ = false;
  std::size_t outstanding_ = 0;  // only the submitting thread reads and changes it
  std::thread writer_;
};
