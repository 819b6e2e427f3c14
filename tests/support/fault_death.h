// The end of a process whose fault no guard caught, for death tests. Crash capture passes
// such a fault on to the handler that was there before it: normally the default action
// (killed by the signal); under AddressSanitizer, the sanitizer's own handler, which reports
// the fault and exits with status 1.
#pragma once

#include <signal.h>
#include <sys/wait.h>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

inline auto DiedOfUnguardedFault(int signalNumber = SIGSEGV) {
  return [signalNumber](int status) {
    if (kUnderAddressSanitizer) return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    return WIFSIGNALED(status) && WTERMSIG(status) == signalNumber;
  };
}

}  // namespace testsupport
