/*
 * Each job runs on its own thread, which first blocks on its slot's condition variable until the
 * slot's resumed flag is set; the destructor sets every flag before joining, so no join waits
 * forever.
 */
#include "platform/held_threads.h"

namespace platform {

HeldThreads::~HeldThreads() {
  ResumeWorkerThreads(*this);
  for (const std::unique_ptr<Slot>& slot : slots_) {
    if (slot && slot->thread.joinable()) slot->thread.join();
  }
}

void HeldThreads::Add(std::function<void()> job) {
  auto slot = std::make_unique<Slot>();
  Slot& held = *slot;
  // The thread keeps a reference to the heap Slot, which stays in place when slots_ grows and
  // reallocates.
  held.thread = std::thread([&held, job = std::move(job)] {
    {
      std::unique_lock lock(held.mutex);
      held.wake.wait(lock, [&held] { return held.resumed; });
    }
    job();
  });
  slots_.push_back(std::move(slot));
}

void HeldThreads::AddEmpty() { slots_.push_back(nullptr); }

void ResumeWorkerThreads(HeldThreads& threads) {
  for (const std::unique_ptr<HeldThreads::Slot>& slot : threads.slots_) {
    if (!slot) continue;
    {
      std::lock_guard lock(slot->mutex);
      slot->resumed = true;
    }
    slot->wake.notify_all();
  }
}

}  // namespace platform
