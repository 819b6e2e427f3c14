// A started child process and the pipes to it: the pieces the process runners share.
#pragma once

#include <sys/types.h>

#include "platform/process_runner.h"
#include "platform/unique_fd.h"

namespace platform {

// The started child. Unless it was reaped, the end kills its process group and reaps it,
// so that no path out of a runner leaves a zombie or a running group behind.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Readable once the child has ended; closed (-1) when the kernel has no pidfd.
  int ExitFd() const { return exitFd_.Get(); }

  // Reaps the child when it has ended; false while it runs.
  bool TryReap();
  void KillGroupAndReap();
  // How the reaped child ended.
  void FillState(ProcessResult& result) const;

 private:
  bool Reap(int options);

  pid_t pid_;
  UniqueFd exitFd_;
  int status_ = 0;
  bool statusKnown_ = false;
  bool reaped_ = false;
};

struct Pipe {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

// The end of a pipe that this process keeps, which does not block.
enum class PipeEnd { kRead, kWrite };

// How a start that failed with the errno counts: the program missing, or not startable.
ProcessState StartFailureState(int error, const std::filesystem::path& program);

// A pipe whose ends are closed on exec, the kept end not blocking. Returns 0 or the errno.
int MakePipe(Pipe& pipe, PipeEnd kept);

}  // namespace platform
