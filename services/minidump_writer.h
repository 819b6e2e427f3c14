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
// exception as the Windows code it stands for.
struct CrashSnapshot {
  const ucontext_t* context = nullptr;
  pid_t threadId = 0;
  bool hasException = false;
  std::uint32_t exceptionCode = 0;
  std::uint64_t exceptionAddress = 0;
  std::uint32_t parameterCount = 0;
  std::uint64_t parameters[2] = {};
};

// Writes the dump into fd from offset 0. modules is working storage, refilled here.
// False when a write failed.
bool WriteMinidump(int fd, const CrashSnapshot& snapshot, ModuleTable& modules);

}  // namespace services
