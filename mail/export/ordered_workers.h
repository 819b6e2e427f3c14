// Runs jobs on a few threads of its own and lets the caller wait for them one by one in the
// order they were handed over, so that the caller can take their results in that order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class OrderedWorkers {
 public:
  // With 0 threads, or when no thread can be had, each job runs inside Submit.
  explicit OrderedWorkers(unsigned threads);
  // Drops the jobs no thread has started, waits for the running ones and ends the threads.
  ~OrderedWorkers();
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // Threads that run jobs; 0 when they run inside Submit.
  std::size_t threads() const { return threads_.size(); }
  // Jobs handed over and not yet waited for.
  std::size_t pending() const;

  void Submit(std::function<void()> job);
  // Waits until the oldest job not yet waited for has run; throws what it threw.
  void WaitOldest();

 private:
  struct Outcome {
    bool done = false;
    std::exception_ptr thrown;
  };

  void Run();
  // Runs the job and records its outcome; the mutex is not held.
  void RunJob(std::uint64_t number, const std::function<void()>& job);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::uint64_t, std::function<void()>>> queued_;  // not started, oldest first
  std::deque<Outcome> outcomes_;  // of the jobs not yet waited for, oldest first
  std::uint64_t oldestNumber_ = 0;  // the number of outcomes_.front()
  std::uint64_t submitted_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
