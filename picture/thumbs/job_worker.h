// A queue of picture jobs and the one worker thread that makes them, oldest first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "picture/thumbs/thumbnail_job.h"
#include "services/crash_capture.h"

namespace thumbs {

// A job of an older generation is dropped before it is made. Each result goes to the sink on
// the worker's thread unless a stop was asked meanwhile; the sink owns it from then on (it
// hands it to the window's thread or frees it).
template <typename Result>
class JobWorker {
 public:
  using Maker = std::function<std::unique_ptr<Result>(const ThumbJob& job, const std::atomic<bool>* stop)>;
  using Sink = std::function<void(std::unique_ptr<Result> result)>;

  JobWorker(Maker maker, Sink sink) : maker_(std::move(maker)), sink_(std::move(sink)) {}
  ~JobWorker() { StopWorker(); }
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  // Starts the worker when none runs, then queues {path, item, current generation}.
  void QueueThumbnail(int item, const std::wstring& path) {
    StartWorker();
    {
      const std::lock_guard<std::mutex> lock(jobLock_);
      jobs_.push_back(ThumbJob{path, item, generation_.load()});
    }
    wake_.notify_one();
  }

  void StartWorker() {
    if (worker_.joinable()) return;
    stop_.store(false);
    worker_ = std::thread([this] { Run(); });
  }

  // Asks the worker to end, stops a decode in progress (an outside converter is killed) and
  // joins it; queued jobs stay for a later start. A second call does nothing.
  void StopWorker() {
    if (!worker_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(jobLock_);
      stop_.store(true);
    }
    wake_.notify_one();
    worker_.join();
  }

  // Makes every queued job and every result not yet handled stale: a new generation.
  void NewGeneration() {
    generation_.fetch_add(1);
    const std::lock_guard<std::mutex> lock(jobLock_);
    jobs_.clear();
  }

  int Generation() const { return generation_.load(); }
  bool Running() const { return worker_.joinable(); }
  std::size_t QueuedJobs() const {
    const std::lock_guard<std::mutex> lock(jobLock_);
    return jobs_.size();
  }

 private:
  void Run() {
    InstallThreadTerminateHandler();
    for (;;) {
      ThumbJob job;
      {
        std::unique_lock<std::mutex> lock(jobLock_);
        wake_.wait(lock, [this] { return stop_.load() || !jobs_.empty(); });
        if (stop_.load()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      if (job.generation != generation_.load()) continue;
      std::unique_ptr<Result> result = maker_(job, &stop_);
      if (result != nullptr && !stop_.load()) sink_(std::move(result));
    }
  }

  Maker maker_;
  Sink sink_;
  mutable std::mutex jobLock_;
  std::condition_variable wake_;
  std::deque<ThumbJob> jobs_;
  std::atomic<int> generation_{1};
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

// The file list's thumbnail jobs.
using ThumbnailWorker = JobWorker<ThumbnailResult>;

}  // namespace thumbs
