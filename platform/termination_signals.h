// Turns SIGTERM, SIGHUP and SIGINT into a call on a thread of its own: the signal handler
// only writes the signal's number into a pipe, which that thread reads and hands on.
#pragma once

#include <csignal>
#include <functional>
#include <thread>

#include "platform/unique_fd.h"

namespace platform {

class TerminationSignalWatcher {
 public:
  // Called on the watcher's thread, never inside a signal handler.
  using Handler = std::function<void(int signal)>;

  TerminationSignalWatcher() = default;
  ~TerminationSignalWatcher() { Stop(); }
  TerminationSignalWatcher(const TerminationSignalWatcher&) = delete;
  TerminationSignalWatcher& operator=(const TerminationSignalWatcher&) = delete;

  // Installs the handlers; false when they cannot be, or when another watcher of the
  // process already has them.
  bool Start(Handler handler);
  // Gives the signals their earlier actions back and ends the thread.
  void Stop();

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
  void ReadLoop(const Handler& handler);

  UniqueFd readEnd_;
  UniqueFd writeEnd_;
  struct sigaction previous_[std::size(kSignals)] = {};
  std::thread thread_;
  bool started_ = false;
};

}  // namespace platform
