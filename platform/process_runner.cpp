#include "platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/child_process.h"
#include "platform/process_spawn.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The read end of one output pipe and the stream record it fills; closed when the stream
// is not captured.
class OutputReader {
 public:
  OutputReader(UniqueFd fd, CapturedStream& sink, std::size_t cap) : fd_(std::move(fd)), sink_(sink), cap_(cap) {}

  int Fd() const { return fd_.Get(); }
  bool IsOpen() const { return fd_.IsOpen(); }

  // One read of what the pipe holds now; end of file or an error closes the pipe.
  // Returns the bytes read.
  std::size_t ReadOnce() {
    std::array<char, 65536> buffer;
    ssize_t count;
    do {
      count = ::read(fd_.Get(), buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0 && errno == EAGAIN) return 0;
    if (count <= 0) {
      fd_.Reset();
      return 0;
    }
    const auto bytes = static_cast<std::size_t>(count);
    sink_.totalBytes += bytes;
    if (sink_.text.size() < cap_) sink_.text.append(buffer.data(), std::min(bytes, cap_ - sink_.text.size()));
    return bytes;
  }

  // After the child ended: reads what it left in the pipe. A descendant that still holds
  // the pipe may keep writing, so the reading stops after one pipe's capacity.
  void Drain() {
    if (!IsOpen()) return;
    const int capacity = ::fcntl(fd_.Get(), F_GETPIPE_SZ);
    std::size_t budget = capacity > 0 ? static_cast<std::size_t>(capacity) : std::size_t{1} << 20;
    while (IsOpen()) {
      const std::size_t bytes = ReadOnce();
      if (bytes == 0 || bytes >= budget) break;
      budget -= bytes;
    }
    fd_.Reset();
  }

 private:
  UniqueFd fd_;
  CapturedStream& sink_;
  std::size_t cap_;
};

int PollTimeout(const ProcessRequest& request, Clock::time_point now, Clock::time_point deadline) {
  auto wait = std::max(request.pollInterval, std::chrono::milliseconds(1));
  if (request.timeout) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    wait = std::clamp(remaining, std::chrono::milliseconds(0), wait);
  }
  return static_cast<int>(wait.count());
}

// Reads the pipes until the child ends, the time-out passes or the caller cancels.
void WaitForChild(const ProcessRequest& request, Clock::time_point started, ChildProcess& child,
                  std::array<OutputReader*, 2> readers, ProcessResult& result) {
  const Clock::time_point deadline = started + request.timeout.value_or(std::chrono::milliseconds(0));
  while (!child.TryReap()) {
    const Clock::time_point now = Clock::now();
    if (request.timeout && now >= deadline) {
      result.timedOut = true;
      break;
    }
    if (request.cancel != nullptr && request.cancel->load()) {
      result.cancelled = true;
      break;
    }
    std::array<pollfd, 3> fds{};
    std::size_t count = 0;
    for (OutputReader* reader : readers) {
      if (reader->IsOpen()) fds[count++] = {reader->Fd(), POLLIN, 0};
    }
    if (child.ExitFd() >= 0) fds[count++] = {child.ExitFd(), POLLIN, 0};
    // poll fails only for want of resources; the group is then killed like on a time-out.
    if (::poll(fds.data(), count, PollTimeout(request, now, deadline)) < 0 && errno != EINTR) break;
    for (OutputReader* reader : readers) {
      for (std::size_t i = 0; i < count; ++i) {
        if (fds[i].revents != 0 && fds[i].fd == reader->Fd()) reader->ReadOnce();
      }
    }
  }
  child.KillGroupAndReap();  // only when it has not ended by itself
  for (OutputReader* reader : readers) reader->Drain();
}

}  // namespace

ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  const Clock::time_point started = Clock::now();

  Pipe output;
  Pipe error;
  const bool captureOutput = request.standardOutput == OutputHandling::kCapture;
  const bool captureError = !request.mergeErrorIntoOutput && request.standardError == OutputHandling::kCapture;
  int failure = captureOutput ? MakePipe(output, PipeEnd::kRead) : 0;
  if (failure == 0 && captureError) failure = MakePipe(error, PipeEnd::kRead);

  pid_t pid = -1;
  if (failure == 0) failure = SpawnChild(request, -1, output.writeEnd.Get(), error.writeEnd.Get(), pid);
  if (failure != 0) {
    result.state = StartFailureState(failure, request.program);
    result.startError = failure;
    return result;
  }
  // The child holds its own copies; the parent's write ends must go for end of file to come.
  output.writeEnd.Reset();
  error.writeEnd.Reset();

  ChildProcess child(pid);
  OutputReader outputReader(std::move(output.readEnd), result.output, request.outputCap);
  OutputReader errorReader(std::move(error.readEnd), result.error, request.errorCap);
  WaitForChild(request, started, child, {&outputReader, &errorReader}, result);
  child.FillState(result);
  result.elapsedMilliseconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
  return result;
}

}  // namespace platform
