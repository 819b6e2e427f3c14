// Crash capture: when the program fails beyond recovery it leaves a "crash" line in the
// diagnostic log and a minidump "crash-YYYYMMDD-hhmmss.dmp" in the log folder, then ends.
// Hardware faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE) outside a fault guard are passed on to
// the previous handler or the default action after that; std::terminate, SIGABRT and a pure
// virtual call end the process with exit code 3 without exit-time clean-up; a failed
// operator new logs "kind=oom bytes=N" and throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "services/crash_dump_files.h"

// Installs the fault signal handler, the SIGABRT handler, the terminate hook and the
// out-of-memory line, and prepares the log and the dump folder for the crash path. Once per
// process; later calls do nothing. Also does InstallThreadTerminateHandler for the caller.
void InstallCrashHandlers();
// Every thread calls this when it starts: the alternate signal stack on which the fault
// handler runs (so a stack overflow is captured too) and the terminate hook.
void InstallThreadTerminateHandler();

// The ending hooks: a "crash" line with their kind, a dump, then _exit(3).
[[noreturn]] void OnTerminate();
void OnAbortSignal(int signalNumber);
[[noreturn]] void OnPureCall();
// Logs "kind=oom bytes=<size>" (once crash handlers are installed) and throws
// std::bad_alloc.
[[noreturn]] void OnNewHandlerFailure(std::size_t size);

// "<module file name>+0x<offset>" for an address inside a loaded module, else "0x" and the
// address in sixteen upper-case hexadecimal digits.
std::string DescribeCodeAddress(const void* address);

// Writes a dump of the calling thread without an exception; its path, or an empty path when
// no dump could be written.
std::filesystem::path WriteCrashDumpNow();
