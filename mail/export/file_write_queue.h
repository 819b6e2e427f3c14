// Writes and commits files on one background thread, in the order they were handed over, so
// that an export goes on reading the mailbox while the system takes the bytes of the files
// it already created; the byte strings written are kept, within a bound, for the next files.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/aside_file.h"

class FileWriteQueue {
 public:
  // Capacity of the strings queued at most before Submit waits for the writer.
  static constexpr std::size_t kMaxQueuedBytes = std::size_t{2} << 20;
  // Strings kept for reuse once written, at most, and their capacity together at most. Only
  // strings of kKeptFromBytes or more are kept: smaller ones are cheap to allocate.
  static constexpr std::size_t kKeptBuffers = 16;
  static constexpr std::size_t kKeptBufferBytes = std::size_t{8} << 20;
  static constexpr std::size_t kKeptFromBytes = std::size_t{64} << 10;

  // A file whose bytes are handed over in pieces, so that a large file is never held whole.
  class PiecedFile {
   public:
    explicit PiecedFile(platform::AsideFile file);

   private:
    friend class FileWriteQueue;
    struct State {
      platform::AsideFile file;
      std::error_code error;
    };
    std::shared_ptr<State> state_;
    bool started_ = false;
  };

  // Starts the writer thread; when no thread can be had, Submit writes at once.
  FileWriteQueue();
  // Waits until every file handed over is written and closed.
  ~FileWriteQueue();
  FileWriteQueue(const FileWriteQueue&) = delete;
  FileWriteQueue& operator=(const FileWriteQueue&) = delete;

  // Runs a wait for room in the queue, letting the caller give up what it holds meanwhile;
  // an empty one lets Submit wait as it is.
  using WaitRunner = std::function<void(const std::function<void()>& wait)>;

  // Hands over a file open for writing and the bytes it is to hold. While the queue holds too
  // many bytes for them, waits through `waitAside` for room.
  void Submit(platform::AsideFile file, std::string bytes, const WaitRunner& waitAside = {});
  // Hands over the next piece of a pieced file, waiting as Submit does; the file is committed
  // after the piece given with `last`, and counts as one file, written when every piece was.
  void SubmitPiece(PiecedFile& file, std::string bytes, bool last, const WaitRunner& waitAside = {});
  // Ends a pieced file whose bytes could not all be had: it is abandoned and counts as failed.
  void AbandonPieces(PiecedFile& file);
  // The outcomes of the files finished since the last call, oldest first: empty when every
  // byte was written and the file committed, else the reason. With waitForAll, first waits
  // until every file handed over is finished (never while a pieced file has no last piece).
  std::vector<std::error_code> TakeFinished(bool waitForAll);
  // Files handed over whose outcome has not been taken yet.
  std::size_t Outstanding() const { return outstanding_; }
  // An empty string for the next file's `size` bytes: the kept one of the least capacity
  // that holds them without being twice as large, else a new one. Reused memory is already
  // mapped, so filling it costs no page faults.
  std::string TakeBuffer(std::size_t size);
  // Keeps an unused string for TakeBuffer, within the bound.
  void GiveBack(std::string bytes);

 private:
  struct Job {
    platform::AsideFile file;
    std::string bytes;
    std::shared_ptr<PiecedFile::State> pieces;  // set for a piece, then `file` is unused
    bool last = true;
    bool abandoned = false;
  };

  void Enqueue(Job job, const WaitRunner& waitAside = {});
  // Whether a job of that capacity goes in without waiting, with the mutex held.
  bool HasRoomLocked(std::size_t capacity) const;
  void RunWriter();
  // The file's outcome once the job ends it; nothing for a piece before the last.
  static std::optional<std::error_code> WriteAndCommit(Job& job);
  // Keeps `bytes` with the mutex held, in place of the smallest kept string when the bound is
  // reached and that one is smaller.
  void KeepLocked(std::string bytes);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::size_t queuedBytes_ = 0;
  std::vector<std::error_code> finished_;
  std::vector<std::string> kept_;
  std::size_t keptBytes_ = 0;
  bool stopping_ = false;
  std::size_t outstanding_ = 0;  // only the submitting thread reads and changes it
  std::thread writer_;
};
