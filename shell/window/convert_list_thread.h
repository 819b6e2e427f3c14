// The picture batch's thread: converts a list of pictures on all cores and reports its end.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "picture/batch/convert_list.h"

class ConvertListThread {
 public:
  // Called on the batch's thread when the list is done or stopped.
  using EndHandler = std::function<void(const picture::ConvertListTotals& totals)>;
  // Makes the asker of one batch; it may wait on the stop flag it is given.
  using AskerFactory = std::function<picture::FileExistsAsker(const std::atomic<bool>& stop)>;

  ConvertListThread() = default;
  ~ConvertListThread() { Stop(); }
  ConvertListThread(const ConvertListThread&) = delete;
  ConvertListThread& operator=(const ConvertListThread&) = delete;

  // Starts a batch unless one runs: its answers start at "ask"; `workers` threads (0: one per
  // processor). False when a batch is running.
  bool Start(std::vector<std::filesystem::path> sources, picture::PictureBatch batch, const AskerFactory& asker,
             unsigned workers, EndHandler onEnd);
  bool Running() const { return running_; }
  // Stops the batch after the files in hand and waits for its thread.
  void Stop();

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};
