#include "platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/process_spawn.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A descriptor that turns readable when the process ends; -1 when the kernel has none.
// (The glibc 2.36 header of pidfd_open lacks C linkage for C++, hence the system call.)
int OpenExitFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// The started child. Unless it was reaped, the end kills its process group and reaps it,
// so that no path out of the runner leaves a zombie or a running group behind.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid), exitFd_(OpenExitFd(pid)) {}
  ~Child() {
    if (!reaped_) KillGroupAndReap();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Readable once the child has ended; closed (-1) when the kernel has no pidfd.
  int ExitFd() const { return exitFd_.Get(); }

  bool TryReap() { return Reap(WNOHANG); }

  void KillGroupAndReap() {
    if (reaped_) return;
    // The group keeps the leader's id for as long as the leader is not reaped.
    ::kill(-pid_, SIGKILL);
    Reap(0);
  }

  void FillState(ProcessResult& result) const {
    if (WIFSIGNALED(status_)) {
      result.state = ProcessState::kSignalled;
      result.signal = WTERMSIG(status_);
    } else {
      result.state = ProcessState::kExited;
      result.exitCode = statusKnown_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
  }

 private:
  bool Reap(int options) {
    if (reaped_) return true;
    pid_t done;
    do {
      done = ::waitpid(pid_, &status_, options);
    } while (done < 0 && errno == EINTR);
    if (done == 0) return false;
    // An error here (ECHILD: SIGCHLD ignored, or reaped elsewhere) leaves the status unknown.
    statusKnown_ = done == pid_;
    if (!statusKnown_) status_ = 0;
    reaped_ = true;
    exitFd_.Reset();
    return true;
  }

  pid_t pid_;
  UniqueFd exitFd_;
  int status_ = 0;
  bool statusKnown_ = false;
  bool reaped_ = false;
};

// The read end of one output pipe and the stream record it fills.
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

struct Pipe {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

// A pipe whose ends are closed on exec; the read end does not block. Empty on failure.
int MakePipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.readEnd.Reset(fds[0]);
  pipe.writeEnd.Reset(fds[1]);
  if (::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) return errno;
  return 0;
}

ProcessState StartFailureState(int error, const std::filesystem::path& program) {
  struct stat info{};
  const bool missing = (error == ENOENT || error == ENOTDIR) && ::stat(program.c_str(), &info) != 0;
  return missing ? ProcessState::kNotFound : ProcessState::kStartFailed;
}

int PollTimeout(const ProcessRequest& request, Clock::time_point now, Clock::time_point deadline) {
  auto wait = std::max(request.pollInterval, std::chrono::milliseconds(1));
  if (request.timeout) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    wait = std::clamp(remaining, std::chrono::milliseconds(0), wait);
  }
  return static_cast<int>(wait.count());
}

// Reads the pipes until the child ends, the time-out passes or the caller cancels.
void WaitForChild(const ProcessRequest& request, Clock::time_point started, Child& child,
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
      if (reader != nullptr && reader->IsOpen()) fds[count++] = {reader->Fd(), POLLIN, 0};
    }
    if (child.ExitFd() >= 0) fds[count++] = {child.ExitFd(), POLLIN, 0};
    if (::poll(fds.data(), count, PollTimeout(request, now, deadline)) < 0 && errno != EINTR) break;
    for (OutputReader* reader : readers) {
      for (std::size_t i = 0; reader != nullptr && i < count; ++i) {
        if (fds[i].fd == reader->Fd() && fds[i].revents != 0) reader->ReadOnce();
      }
    }
  }
  child.KillGroupAndReap();  // only when it has not ended by itself
  for (OutputReader* reader : readers) {
    if (reader != nullptr) reader->Drain();
  }
}

}  // namespace

ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  const Clock::time_point started = Clock::now();

  Pipe output;
  Pipe error;
  const bool captureOutput = request.standardOutput == OutputHandling::kCapture;
  const bool captureError = !request.mergeErrorIntoOutput && request.standardError == OutputHandling::kCapture;
  int failure = captureOutput ? MakePipe(output) : 0;
  if (failure == 0 && captureError) failure = MakePipe(error);

  pid_t pid = -1;
  if (failure == 0) failure = SpawnChild(request, output.writeEnd.Get(), error.writeEnd.Get(), pid);
  if (failure != 0) {
    result.state = StartFailureState(failure, request.program);
    result.startError = failure;
    return result;
  }
  // The child holds its own copies; the parent's write ends must go for end of file to come.
  output.writeEnd.Reset();
  error.writeEnd.Reset();

  Child child(pid);
  OutputReader outputReader(std::move(output.readEnd), result.output, request.outputCap);
  OutputReader errorReader(std::move(error.readEnd), result.error, request.errorCap);
  WaitForChild(request, started, child, {captureOutput ? &outputReader : nullptr, captureError ? &errorReader : nullptr},
               result);
  child.FillState(result);
  result.elapsedMilliseconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
  return result;
}

}  // namespace platform
