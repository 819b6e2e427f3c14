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

FileWriteQueue::PiecedFile::PiecedFile(platform::UniqueFd file)
    : state_(std::make_shared<State>(State{std::move(file), false})) {}

std::optional<bool> FileWriteQueue::WriteAndClose(Job& job) {
  if (job.pieces) {
    PiecedFile::State& state = *job.pieces;
    if (job.abandoned) state.failed = true;
    if (!state.failed && !services::raw::WriteAll(state.file.Get(), job.bytes.data(), job.bytes.size()))
      state.failed = true;
    if (!job.last) return std::nullopt;
    return ::close(state.file.Release()) == 0 && !state.failed;
  }
  const bool written = services::raw::WriteAll(job.file.Get(), job.bytes.data(), job.bytes.size());
  return ::close(job.file.Release()) == 0 && written;
}

void FileWriteQueue::Submit(platform::UniqueFd file, std::string bytes) {
  ++outstanding_;
  Enqueue(Job{std::move(file), std::move(bytes), nullptr, true, false});
}

void FileWriteQueue::SubmitPiece(PiecedFile& file, std::string bytes, bool last) {
  if (!file.started_) ++outstanding_;
  file.started_ = true;
  Enqueue(Job{platform::UniqueFd(), std::move(bytes), file.state_, last, false});
}

void FileWriteQueue::AbandonPieces(PiecedFile& file) {
  if (!file.started_) ++outstanding_;
  file.started_ = true;
  Enqueue(Job{platform::UniqueFd(), std::string(), file.state_, true, true});
}

void FileWriteQueue::Enqueue(Job job) {
  if (!writer_.joinable()) {
    const std::optional<bool> written = WriteAndClose(job);
    std::lock_guard<std::mutex> lock(mutex_);
    if (written) finished_.push_back(*written);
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
    const std::optional<bool> written = WriteAndClose(job);
    lock.lock();
    queuedBytes_ -= job.bytes.size();
    if (written) finished_.push_back(*written);
    changed_.notify_all();
  }
}
