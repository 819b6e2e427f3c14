// SIGABRT handler that jumps back into the guarded step's frame; other aborts are handed on.
#include "imagekit/formats/raw/abort_guard.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

#include "services/fault_guard.h"

namespace imagekit {
namespace {

thread_local sigjmp_buf* tStepJump = nullptr;
// The process's SIGABRT action before the guard was installed: the handler it chains to.
struct sigaction gPreviousAction;

void HandOn(int signal, siginfo_t* info, void* context) {
  if (gPreviousAction.sa_flags & SA_SIGINFO) {
    if (gPreviousAction.sa_sigaction) gPreviousAction.sa_sigaction(signal, info, context);
  } else if (gPreviousAction.sa_handler == SIG_DFL) {
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
  } else if (gPreviousAction.sa_handler != SIG_IGN) {
    gPreviousAction.sa_handler(signal);
  }
}

void OnAbort(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* jump = tStepJump) {
    tStepJump = nullptr;
    siglongjmp(*jump, 1);
  }
  HandOn(signal, info, context);
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_sigaction = OnAbort;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, &gPreviousAction);
}

struct AbortGuardedCall {
  AbortGuardedStep step;
  void* argument;
  bool aborted = false;
};

void CallCatchingAbort(void* call) {
  auto& guarded = *static_cast<AbortGuardedCall*>(call);
  guarded.aborted = !RunCatchingAbort(guarded.step, guarded.argument);
}

}  // namespace

bool RunCatchingAbort(AbortGuardedStep step, void* argument) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
  sigjmp_buf jump;
  if (sigsetjmp(jump, 1) != 0) return false;  // the signal mask is restored too
  tStepJump = &jump;
  step(argument);
  tStepJump = nullptr;
  return true;
}

GuardedStepEnd RunCatchingAbortAndFault(AbortGuardedStep step, void* argument) {
  AbortGuardedCall call{step, argument};
  if (!RunGuarded(CallCatchingAbort, &call, nullptr)) {
    // The fault guard jumped out of the abort guard's step: a later abort must not be sent
    // into its frame.
    tStepJump = nullptr;
    return GuardedStepEnd::kFaulted;
  }
  return call.aborted ? GuardedStepEnd::kAborted : GuardedStepEnd::kReturned;
}

}  // namespace imagekit
