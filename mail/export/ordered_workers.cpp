/*
 * Runs submitted jobs on its own threads while the caller collects their outcomes strictly in
 * submission order. Each job gets a sequential number and an Outcome slot at the back of
 * outcomes_. Workers fill slots by number, and WaitOldest pops only a finished front slot,
 * rethrowing what its job threw. One mutex and one condition variable guard and signal all of
 * this.
 */
#include "mail/export/ordered_workers.h"

#include <system_error>

#include "services/crash_capture.h"

OrderedWorkers::OrderedWorkers(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back(&OrderedWorkers::Run, this);
    } catch (const std::system_error&) {
      break;  // the threads started share the jobs; with none, Submit runs them
    }
  }
}

OrderedWorkers::~OrderedWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    queued_.clear();
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::size_t OrderedWorkers::pending() const {
  const std::lock_guard lock(mutex_);
  return outcomes_.size();
}

void OrderedWorkers::Submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  // A job's slot index is its number minus oldestNumber_. A slot is popped only once done, so a
  // running job's slot stays in place.
  const std::uint64_t number = submitted_++;
  outcomes_.emplace_back();
  if (threads_.empty()) {
    lock.unlock();
    RunJob(number, job);
    return;
  }
  queued_.emplace_back(number, std::move(job));
  lock.unlock();
  changed_.notify_all();
}

void OrderedWorkers::WaitOldest() {
  std::unique_lock lock(mutex_);
  // Also wakes when nothing is pending, so the call returns at once.
  changed_.wait(lock, [this] { return outcomes_.empty() || outcomes_.front().done; });
  if (outcomes_.empty()) return;
  const std::exception_ptr thrown = outcomes_.front().thrown;
  outcomes_.pop_front();
  ++oldestNumber_;
  lock.unlock();
  if (thrown) std::rethrow_exception(thrown);
}

void OrderedWorkers::Run() {
  InstallThreadTerminateHandler();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    // The queue is empty here only when stopping, because the destructor cleared it. Each thread
    // therefore ends after its current job.
    if (queued_.empty()) return;
    auto [number, job] = std::move(queued_.front());
    queued_.pop_front();
    lock.unlock();
    RunJob(number, job);
    lock.lock();
  }
}

void OrderedWorkers::RunJob(std::uint64_t number, const std::function<void()>& job) {
  std::exception_ptr thrown;
  try {
    job();
  } catch (...) {
    thrown = std::current_exception();
  }
  {
    const std::lock_guard lock(mutex_);
    Outcome& outcome = outcomes_[static_cast<std::size_t>(number - oldestNumber_)];
    outcome.done = true;
    outcome.thrown = thrown;
  }
  changed_.notify_all();
}
