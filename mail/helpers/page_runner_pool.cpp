/*
 * Take reuses the most recently returned idle runner, popped under the mutex, or builds a new one
 * outside the lock; each Lease returns its runner through GiveBack when destroyed.
 */
#include "mail/helpers/page_runner_pool.h"

PageRunnerPool::Lease PageRunnerPool::Take() {
  {
    const std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<PageRunner> runner = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(runner));
    }
  }
  return Lease(*this, std::make_unique<PageRunner>(converter_));
}

void PageRunnerPool::GiveBack(std::unique_ptr<PageRunner> runner) {
  const std::lock_guard lock(mutex_);
  idle_.push_back(std::move(runner));
}
