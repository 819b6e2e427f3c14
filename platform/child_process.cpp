#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// A descriptor that turns readable when the process ends; -1 when the kernel has none.
// (The glibc 2.36 header of pidfd_open lacks C linkage for C++, hence the system call.)
int OpenExitFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

ChildProcess::ChildProcess(pid_t pid) : pid_(pid), exitFd_(OpenExitFd(pid)) {}

ChildProcess::~ChildProcess() {
  if (!reaped_) KillGroupAndReap();
}

bool ChildProcess::TryReap() { return Reap(WNOHANG); }

void ChildProcess::KillGroupAndReap() {
  if (reaped_) return;
  // The group keeps the leader's id for as long as the leader is not reaped.
  ::kill(-pid_, SIGKILL);
  Reap(0);
}

void ChildProcess::FillState(ProcessResult& result) const {
  if (WIFSIGNALED(status_)) {
    result.state = ProcessState::kSignalled;
    result.signal = WTERMSIG(status_);
  } else {
    result.state = ProcessState::kExited;
    result.exitCode = statusKnown_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
}

bool ChildProcess::Reap(int options) {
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

ProcessState StartFailureState(int error, const std::filesystem::path& program) {
  struct stat info{};
  const bool missing = (error == ENOENT || error == ENOTDIR) && ::stat(program.c_str(), &info) != 0;
  return missing ? ProcessState::kNotFound : ProcessState::kStartFailed;
}

int MakePipe(Pipe& pipe, PipeEnd kept) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.readEnd.Reset(fds[0]);
  pipe.writeEnd.Reset(fds[1]);
  const int keptFd = kept == PipeEnd::kRead ? fds[0] : fds[1];
  if (::fcntl(keptFd, F_SETFL, O_NONBLOCK) != 0) return errno;
  return 0;
}

}  // namespace platform
