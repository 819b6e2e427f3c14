#include "platform/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace platform {
namespace {

bool HasName(const char* entry, const std::string& name) {
  return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

// The caller's environment with the extra variables set on top, as NAME=value texts.
std::vector<std::string> ChildEnvironment(const ProcessRequest& request) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const auto& [name, value] : request.extraEnvironment) replaced = replaced || HasName(*entry, name);
    if (!replaced) entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : request.extraEnvironment) entries.push_back(name + "=" + value);
  return entries;
}

// A null-terminated array of pointers into texts, as exec wants it.
std::vector<char*> PointerArray(const char* first, std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 2);
  if (first != nullptr) pointers.push_back(const_cast<char*>(first));
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything the child side needs, prepared before the fork: the child may only make
// system calls.
struct ChildPlan {
  pid_t parent;
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* folder;  // null keeps the caller's
  int inputFd;         // -1: /dev/null
  int outputFd;        // -1: /dev/null
  int errorFd;         // -1: /dev/null
  bool mergeErrorIntoOutput;
  volatile int* failure;  // the errno of a failed step; shared with the parent until exec
};

// Opens /dev/null on target; returns false with errno set.
bool OpenNullOn(int target, int flags) {
  const int fd = ::open("/dev/null", flags | O_CLOEXEC);
  if (fd < 0) return false;
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  const bool moved = ::dup2(fd, target) == target;
  ::close(fd);
  return moved;
}

bool SetUpStreams(const ChildPlan& plan) {
  if (plan.inputFd >= 0 ? ::dup2(plan.inputFd, STDIN_FILENO) < 0 : !OpenNullOn(STDIN_FILENO, O_RDONLY)) {
    return false;
  }
  if (plan.outputFd >= 0 ? ::dup2(plan.outputFd, STDOUT_FILENO) < 0 : !OpenNullOn(STDOUT_FILENO, O_WRONLY)) {
    return false;
  }
  if (plan.mergeErrorIntoOutput) return ::dup2(STDOUT_FILENO, STDERR_FILENO) >= 0;
  return plan.errorFd >= 0 ? ::dup2(plan.errorFd, STDERR_FILENO) >= 0 : OpenNullOn(STDERR_FILENO, O_WRONLY);
}

// The child between fork and exec, with every signal blocked: default handlers, its own
// process group, killed when the thread that started it ends, streams and folder, an empty
// signal mask, then the program. Never returns.
[[noreturn]] void RunChildSide(const ChildPlan& plan) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) ::sigaction(signalNumber, &defaultAction, nullptr);
  bool ready = ::setpgid(0, 0) == 0 && ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
  // The parent may have ended before the death signal was armed.
  if (ready && ::getppid() != plan.parent) {
    errno = ESRCH;
    ready = false;
  }
  ready = ready && SetUpStreams(plan) && (plan.folder == nullptr || ::chdir(plan.folder) == 0);
  if (ready) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program, plan.argv, plan.envp);
  }
  *plan.failure = errno;
  ::_exit(127);
}

}  // namespace

int SpawnChild(const ProcessRequest& request, int inputFd, int outputFd, int errorFd, pid_t& pid) {
  std::vector<std::string> arguments = request.arguments;
  std::vector<char*> argv = PointerArray(request.program.c_str(), arguments);
  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (!request.extraEnvironment.empty()) {
    environment = ChildEnvironment(request);
    envp = PointerArray(nullptr, environment);
  }
  volatile int failure = 0;
  const ChildPlan plan{::getpid(),
                       request.program.c_str(),
                       argv.data(),
                       envp.empty() ? environ : envp.data(),
                       request.workingFolder.empty() ? nullptr : request.workingFolder.c_str(),
                       inputFd,
                       outputFd,
                       errorFd,
                       request.mergeErrorIntoOutput,
                       &failure};

  // No handler of this process may run in the child, which shares its memory until exec.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = ::vfork();
  if (child == 0) RunChildSide(plan);
  const int error = child < 0 ? errno : failure;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) return error;
  if (error != 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  pid = child;
  return 0;
}

}  // namespace platform
