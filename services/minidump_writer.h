// Writes a minidump (MDMP) of the running process: system information, process id, the
// described thread with its registers and stack, the exception when there is one, the
// loaded modules and the ids of all threads. Async-signal-safe.
#pragma once

#include <sys/types.h>
#include <ucontext.h>

#include <cstdint>

#include "services/process_maps.h"

namespace services {

// What one dump describes: a thread's registers and, when the dump is for a fault, the
// signal. As Linux minidump readers expect, the exception record holds the signal number as
// its code, si_code as its flags and the fault address (si_addr) as its address.
struct CrashSnapshot {
  const ucontext_t* context = nullptr;
  pid_t threadId = 0;
  bool hasException = false;
  int signalNumber = 0;
  int signalCode = 0;
  std::uint64_t faultAddress = 0;
};

// Writes the dump into fd from offset 0. modules is working storage, refilled here.
// False when a write failed.
bool WriteMinidump(int fd, const CrashSnapshot& snapshot, ModuleTable& modules);

}  // namespace services
