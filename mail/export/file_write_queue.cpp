/*
 * One submitting thread hands jobs to Enqueue, which waits on changed_ while the queued capacity
 * would pass kMaxQueuedBytes. The writer thread in RunWriter pops the jobs in order and writes and
 * commits outside the lock. It then records each file's outcome in finished_ and passes the string
 * to the reuse pool. A pieced file is several jobs sharing one State, whose error carries from
 * piece to piece. The mutex guards the queue, the outcomes and the pool; outstanding_ is raised on
 * submit and lowered by TakeFinished.
 */
#include "mail/export/file_write_queue.h"

#include <algorithm>
#include <bit>
#include <system_error>
#include <utility>

namespace {

// A new buffer's capacity: from kKeptFromBytes / 2 on, `size` rounded up to a power of two,
// so that strings kept from earlier files hold later files of about the same size.
std::size_t RoundedCapacity(std::size_t size) {
  // Below 32 KiB the size is exact. From there, 100000 bytes reserve 131072, and TakeBuffer can
  // later hand that string to any size from 65536 to 131072.
  return size < FileWriteQueue::kKeptFromBytes / 2 ? size : std::bit_ceil(size);
}

}  // namespace

FileWriteQueue::FileWriteQueue() {
  try {
    // Started in the body, after every member is initialised, since the thread reads them at once.
    writer_ = std::thread(&FileWriteQueue::RunWriter, this);
  } catch (const std::system_error&) {
    // No writer: Submit writes on the caller's thread.
  }
}

FileWriteQueue::~FileWriteQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the writer cannot miss the notify between its check and its wait.
    stopping_ = true;
  }
  changed_.notify_all();
  // RunWriter returns only once jobs_ is empty, so this join waits for every queued job.
  if (writer_.joinable()) writer_.join();
}

// The shared state lets every piece job reach the same file and the error left by the previous
// piece.
FileWriteQueue::PiecedFile::PiecedFile(platform::AsideFile file)
    : state_(std::make_shared<State>(State{std::move(file), {}})) {}

std::optional<std::error_code> FileWriteQueue::WriteAndCommit(Job& job) {
  platform::AsideFile& file = job.pieces ? job.pieces->file : job.file;
  std::error_code error = job.pieces ? job.pieces->error : std::error_code();
  // An abandoned pieced file becomes an io_error, so it is never committed.
  if (!error && job.abandoned) error = std::make_error_code(std::errc::io_error);
  if (!error) error = file.Write(job.bytes);
  // Saved for the next piece: once one piece fails, later pieces skip writing.
  if (job.pieces) job.pieces->error = error;
  // Earlier pieces report nothing, so a pieced file adds one entry to finished_, matching its
  // single count in outstanding_.
  if (!job.last) return std::nullopt;
  if (error) {
    file.Abandon();
    return error;
  }
  return file.Commit();
}

void FileWriteQueue::Submit(platform::AsideFile file, std::string bytes, const WaitRunner& waitAside) {
  ++outstanding_;
  // Counted before it is queued, so TakeFinished(true) waits for it even while it is still in the
  // queue.
  Enqueue(Job{std::move(file), std::move(bytes), nullptr, true, false}, waitAside);
}

void FileWriteQueue::SubmitPiece(PiecedFile& file, std::string bytes, bool last, const WaitRunner& waitAside) {
  // started_ makes the whole pieced file count once, on its first piece.
  if (!file.started_) ++outstanding_;
  file.started_ = true;
  Enqueue(Job{platform::AsideFile(), std::move(bytes), file.state_, last, false}, waitAside);
}

void FileWriteQueue::AbandonPieces(PiecedFile& file) {
  if (!file.started_) ++outstanding_;
  file.started_ = true;
  // This job carries no bytes and no waitAside, so it waits only when the queue already holds more
  // than the bound.
  Enqueue(Job{platform::AsideFile(), std::string(), file.state_, true, true});
}

bool FileWriteQueue::HasRoomLocked(std::size_t capacity) const {
  // A file larger than the bound still goes in once the queue is empty.
  return jobs_.empty() || queuedBytes_ + capacity <= kMaxQueuedBytes;
}

void FileWriteQueue::Enqueue(Job job, const WaitRunner& waitAside) {
  if (!writer_.joinable()) {
    // Without a writer thread, the outcome is recorded and the buffer kept just as RunWriter does,
    // but on the caller's thread.
    const std::optional<std::error_code> written = WriteAndCommit(job);
    std::lock_guard<std::mutex> lock(mutex_);
    if (written) finished_.push_back(*written);
    KeepLocked(std::move(job.bytes));
    return;
  }
  // Capacity rather than size is counted, since capacity is the memory the string holds.
  const std::size_t capacity = job.bytes.capacity();
  const auto hasRoom = [this, capacity] { return HasRoomLocked(capacity); };
  std::unique_lock<std::mutex> lock(mutex_);
  if (!hasRoom() && waitAside) {
    // Only this thread adds jobs, so the room found stays.
    lock.unlock();
    // The lock is released before the caller's runner, so the writer can drain the queue while the
    // caller does other work; the wait takes its own lock.
    waitAside([this, &hasRoom] {
      std::unique_lock<std::mutex> waiting(mutex_);
      changed_.wait(waiting, hasRoom);
    });
    lock.lock();
  }
  // After waitAside this returns at once; without it, this is the only wait.
  changed_.wait(lock, hasRoom);
  queuedBytes_ += job.bytes.capacity();
  jobs_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

std::vector<std::error_code> FileWriteQueue::TakeFinished(bool waitForAll) {
  std::unique_lock<std::mutex> lock(mutex_);
  // outstanding_ counts files handed over and not yet taken, so equality means each of them has an
  // outcome. A pieced file still missing its last piece keeps this from ever holding.
  if (waitForAll) changed_.wait(lock, [this] { return finished_.size() == outstanding_; });
  std::vector<std::error_code> taken = std::move(finished_);
  finished_.clear();
  outstanding_ -= taken.size();
  return taken;
}

void FileWriteQueue::RunWriter() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // After stopping, the remaining jobs are still drained; the loop returns only when nothing is
    // queued.
    if (jobs_.empty()) return;  // stopping, and nothing is left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    const std::optional<std::error_code> written = WriteAndCommit(job);
    lock.lock();
    queuedBytes_ -= job.bytes.capacity();
    if (written) finished_.push_back(*written);
    KeepLocked(std::move(job.bytes));
    changed_.notify_all();
  }
}

std::string FileWriteQueue::TakeBuffer(std::size_t size) {
  // Smaller requests cannot match: every kept string holds at least kKeptFromBytes, which is more
  // than twice such a size.
  if (size >= kKeptFromBytes / 2) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      const std::size_t capacity = it->capacity();
      // The best fit among strings at least `size` and at most twice it. For 100000 bytes, a
      // 131072 string fits, but a 262144 one does not.
      if (capacity >= size && capacity / 2 <= size && (best == kept_.end() || capacity < best->capacity())) best = it;
    }
    if (best != kept_.end()) {
      // Swapped to the back, so the removal is O(1); the order of kept_ does not matter.
      std::swap(*best, kept_.back());
      std::string taken = std::move(kept_.back());
      kept_.pop_back();
      keptBytes_ -= taken.capacity();
      return taken;
    }
  }
  std::string fresh;
  fresh.reserve(RoundedCapacity(size));
  return fresh;
}

void FileWriteQueue::GiveBack(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  KeepLocked(std::move(bytes));
}

void FileWriteQueue::KeepLocked(std::string bytes) {
  const std::size_t capacity = bytes.capacity();
  // Strings outside the range from kKeptFromBytes to kKeptBufferBytes are not kept and are freed
  // with `bytes`.
  if (capacity < kKeptFromBytes || capacity > kKeptBufferBytes) return;
  const auto byCapacity = [](const std::string& a, const std::string& b) { return a.capacity() < b.capacity(); };
  // While at the count or byte bound, evicts the smallest kept string, but only one smaller than
  // the new string; otherwise the new string is dropped.
  while (kept_.size() == kKeptBuffers || keptBytes_ + capacity > kKeptBufferBytes) {
    const auto smallest = std::min_element(kept_.begin(), kept_.end(), byCapacity);
    if (smallest == kept_.end() || smallest->capacity() >= capacity) return;
    keptBytes_ -= smallest->capacity();
    std::swap(*smallest, kept_.back());
    kept_.pop_back();
  }
  // Cleared so that TakeBuffer hands out an empty string; clear keeps the capacity.
  bytes.clear();
  keptBytes_ += capacity;
  kept_.push_back(std::move(bytes));
}
