#include "mail/export/file_write_queue.h"

#include <system_error>
#include <utility>

#include "services/raw_syscalls.h"

FileWriteQueue::FileWriteQueue() {
  try {
    writer_ = std::thread(&FileWriteQueue::RunWriter, this);
  } catch (const std::system_error&) {
    // No writer: Submit writes on the caller's thread.
  }
}

FileWriteQueue::~FileWriteQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

bool FileWriteQueue::WriteAndClose(Job& job) {
  const bool written = services::raw::WriteAll(job.file.Get(), job.bytes.data(), job.bytes.size());
  return ::close(job.file.Release()) == 0 && written;
}

void FileWriteQueue::Submit(platform::UniqueFd file, std::string bytes) {
  ++outstanding_;
  Job job{std::move(file), std::move(bytes)};
  if (!writer_.joinable()) {
    const bool written = WriteAndClose(job);
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.push_back(written);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // A file larger than the bound still goes in once the queue is empty.
  changed_.wait(lock, [this, &job] {
    return jobs_.empty() || queuedBytes_ + job.bytes.size() <= kMaxQueuedBytes;
  });
  queuedBytes_ += job.bytes.size();
  jobs_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

std::vector<bool> FileWriteQueue::TakeFinished(bool waitForAll) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (waitForAll) changed_.wait(lock, [this] { return finished_.size() == outstanding_; });
  std::vector<bool> taken = std::move(finished_);
  finished_.clear();
  outstanding_ -= taken.size();
  return taken;
}

void FileWriteQueue::RunWriter() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing is left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    const bool written = WriteAndClose(job);
    lock.lock();
    queuedBytes_ -= job.bytes.size();
    finished_.push_back(written);
    changed_.notify_all();
  }
}
