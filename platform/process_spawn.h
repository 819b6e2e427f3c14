// Starts the child of a ProcessRequest with vfork and exec; used by the process runner.
#pragma once

#include <sys/types.h>

#include "platform/process_runner.h"

namespace platform {

// Starts request.program in a new process group with stdin from inputFd, stdout on
// outputFd and stderr on errorFd (-1 takes stdin from /dev/null and sends an output stream to /dev/null; mergeErrorIntoOutput
// sends stderr to stdout), in the request's folder and environment, with default signal
// handling and an empty signal mask. The child is killed when the calling thread ends (so
// also when this process ends, however it ends), and gives up when this process is gone
// before that is armed. Returns 0 and sets pid, or returns the errno.
int SpawnChild(const ProcessRequest& request, int inputFd, int outputFd, int errorFd, pid_t& pid);

}  // namespace platform
