/*
 * Keeps one child running, with a blocking pipe to its standard input, a non-blocking pipe from
 * its standard error, and the child's pidfd when the kernel has one. Send writes a line. ReadError
 * polls the error pipe and the pidfd together, hands each chunk to the caller's callback and reaps
 * the child once it has ended. Stop closes both pipes, then kills and reaps the group; Start calls
 * Stop first.
 */
#include "platform/line_fed_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>

#include "platform/child_process.h"
#include "platform/process_spawn.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Writes all bytes to a pipe whose reader may be gone: the SIGPIPE of that write is taken
// back instead of ending this process.
bool WriteAll(int fd, std::string_view bytes) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE that was pending before this write is not this write's, so it is not taken below.
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool written = true;
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      written = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  if (!written && errno == EPIPE && !pendingBefore) {
    const timespec none{};
    // A zero time-out takes the SIGPIPE that the failed write raised while it is still blocked, so
    // restoring the mask does not deliver it.
    while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

int PollWait(Clock::time_point deadline) {
  // ceil turns 0.4 ms left into 1 ms rather than 0, so the loop does not spin; the clamp caps each
  // wait at 1000 ms, so with 2500 ms left the wait is 1000 and the child is checked again.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1000));
}

}  // namespace

LineFedProcess::LineFedProcess() = default;

LineFedProcess::~LineFedProcess() { Stop(); }

pid_t LineFedProcess::Pid() const { return child_ ? child_->Pid() : -1; }

int LineFedProcess::Start(const ProcessRequest& request) {
  Stop();
  Pipe input;
  Pipe error;
  int failure = MakePipe(input, PipeEnd::kWrite);
  if (failure == 0) failure = MakePipe(error, PipeEnd::kRead);
  // The write end of the input blocks: a line is written whole.
  if (failure == 0 && ::fcntl(input.writeEnd.Get(), F_SETFL, 0) != 0) failure = errno;
  pid_t pid = -1;
  if (failure == 0) {
    failure = SpawnChild(request, input.readEnd.Get(), -1, error.writeEnd.Get(), pid);
  }
  if (failure != 0) return failure;
  // The child is owned only after a successful spawn; on failure the local pipes close their ends
  // as they go out of scope.
  child_ = std::make_unique<ChildProcess>(pid);
  input_ = std::move(input.writeEnd);
  error_ = std::move(error.readEnd);
  return 0;
}

bool LineFedProcess::Send(std::string_view line) {
  if (!input_.IsOpen()) return false;
  std::string text(line);
  text += '\n';
  return WriteAll(input_.Get(), text);
}

bool LineFedProcess::ReadErrorOnce(const std::function<bool(std::string_view)>& take, bool& answered) {
  std::array<char, 16384> buffer;
  ssize_t count;
  do {
    count = ::read(error_.Get(), buffer.data(), buffer.size());
  } while (count < 0 && errno == EINTR);
  // EAGAIN means the read end, which does not block, is empty for now, which is not its end.
  if (count < 0 && errno == EAGAIN) return true;
  if (count <= 0) {
    // At its end the pipe is closed, so later polls stop watching it.
    error_.Reset();
    return false;
  }
  answered = take(std::string_view(buffer.data(), static_cast<std::size_t>(count))) || answered;
  return true;
}

LineFedProcess::Wait LineFedProcess::ReadError(const std::function<bool(std::string_view)>& take,
                                               std::chrono::milliseconds timeout, ProcessResult& ended) {
  if (!child_) return Wait::kEnded;
  const Clock::time_point deadline = Clock::now() + timeout;
  bool answered = false;
  for (;;) {
    std::array<pollfd, 2> fds{};
    std::size_t count = 0;
    if (error_.IsOpen()) fds[count++] = {error_.Get(), POLLIN, 0};
    // Without a pidfd, only the error pipe and the one-second cap wake poll, so an exit is noticed
    // within about a second.
    if (child_->ExitFd() >= 0) fds[count++] = {child_->ExitFd(), POLLIN, 0};
    const int ready = ::poll(fds.data(), count, PollWait(deadline));
    if (ready < 0 && errno != EINTR) break;
    if (error_.IsOpen() && fds[0].revents != 0) ReadErrorOnce(take, answered);
    if (answered) return Wait::kAnswered;
    if (child_->TryReap()) {
      // What it wrote before it ended comes first.
      while (error_.IsOpen() && ReadErrorOnce(take, answered) && !answered) {
        pollfd more{error_.Get(), POLLIN, 0};
        if (::poll(&more, 1, 0) <= 0) break;
      }
      child_->FillState(ended);
      // FillState must come first, because Stop destroys the child object.
      Stop();
      return answered ? Wait::kAnswered : Wait::kEnded;
    }
    if (Clock::now() >= deadline) return Wait::kTimedOut;
  }
  return Wait::kTimedOut;
}

void LineFedProcess::Stop() {
  input_.Reset();
  error_.Reset();
  if (child_) child_->KillGroupAndReap();
  child_.reset();
}

}  // namespace platform
