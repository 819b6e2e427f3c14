// Worker threads that start held: each waits until ResumeWorkerThreads lets the table's
// threads run. A slot without a thread is left alone.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class HeldThreads {
 public:
  HeldThreads() = default;
  // Lets every held thread run, then joins them all.
  ~HeldThreads();
  HeldThreads(const HeldThreads&) = delete;
  HeldThreads& operator=(const HeldThreads&) = delete;

  // Starts job on a new held thread in the next slot.
  void Add(std::function<void()> job);
  // Leaves the next slot empty.
  void AddEmpty();
  std::size_t Size() const { return slots_.size(); }

 private:
  struct Slot {
    std::mutex mutex;
    std::condition_variable wake;
    bool resumed = false;
    std::thread thread;
  };
  friend void ResumeWorkerThreads(HeldThreads& threads);

  std::vector<std::unique_ptr<Slot>> slots_;  // null: an empty slot
};

// Lets each held thread of the table run; empty slots and threads already running are skipped.
void ResumeWorkerThreads(HeldThreads& threads);

}  // namespace platform
