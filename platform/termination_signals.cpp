/*
 * Forwards termination signals through a self-pipe. The handler writes one byte per signal to a
 * write end published in a global, and a thread reads those bytes and calls the handler. Because
 * there is one global, only one watcher at a time can be started. Start publishes the pipe before
 * starting the thread and installing the actions, and Stop undoes these steps in reverse.
 */
#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace platform {

namespace {

// The pipe the handler writes to; -1 while no watcher runs. Signal handlers reach no object.
std::atomic<int> signalPipe{-1};

void WriteSignalNumber(int signal) {
  // errno is saved and restored because write may change it under the code the signal interrupted.
  const int savedErrno = errno;
  const int fd = signalPipe.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

bool TerminationSignalWatcher::Start(Handler handler) {
  if (started_) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd_.Reset(fds[0]);
  writeEnd_.Reset(fds[1]);
  // A full pipe drops the signal instead of blocking the handler.
  ::fcntl(writeEnd_.Get(), F_SETFL, O_NONBLOCK);
  int expected = -1;
  // The exchange succeeds only while no other watcher has published its pipe.
  if (!signalPipe.compare_exchange_strong(expected, writeEnd_.Get())) {
    readEnd_.Reset();
    writeEnd_.Reset();
    return false;
  }
  try {
    thread_ = std::thread([this, handler = std::move(handler)] { ReadLoop(handler); });
  } catch (const std::system_error&) {
    signalPipe.store(-1);
    readEnd_.Reset();
    writeEnd_.Reset();
    return false;
  }
  struct sigaction action = {};
  action.sa_handler = WriteSignalNumber;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], &action, &previous_[i]);
  }
  started_ = true;
  return true;
}

void TerminationSignalWatcher::Stop() {
  if (!started_) return;
  started_ = false;
  // The actions are restored and the pipe unpublished before the write end closes, so the handler
  // stops writing first.
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  signalPipe.store(-1);
  writeEnd_.Reset();  // the thread reads the end of the pipe and ends
  if (thread_.joinable()) thread_.join();
  readEnd_.Reset();
}

void TerminationSignalWatcher::ReadLoop(const Handler& handler) {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(readEnd_.Get(), &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 means the write end was closed by Stop; any other failure also ends the thread.
    if (got != 1) return;
    handler(byte);
  }
}

}  // namespace platform
