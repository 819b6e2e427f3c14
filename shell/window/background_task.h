// One job at a time on a joinable worker thread of the window, with a cancel flag; the
// owner's end cancels the job and waits for it.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

class BackgroundTask {
 public:
  BackgroundTask() = default;
  ~BackgroundTask() { CancelAndWait(); }
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Starts job unless one runs; false when one does.
  bool Start(std::function<void(const std::atomic<bool>& cancel)> job) {
    if (running_.load()) return false;
    if (thread_.joinable()) thread_.join();
    cancel_ = false;
    running_ = true;
    thread_ = std::thread([this, job = std::move(job)] {
      job(cancel_);
      running_ = false;
    });
    return true;
  }
  bool Running() const { return running_.load(); }
  void CancelAndWait() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
};
