/*
 * Records a crash's traces from signal handlers and fatal hooks. A compare-and-swap on the owner's
 * thread id lets exactly one thread through. That thread writes the dump through
 * CreateCrashDumpFile and WriteMinidump, keeps its path and logs a "crash" line through the
 * signal-safe log writer. EndCrashCapture then releases any threads waiting in BeginCrashCapture.
 * crashModules is a single static table, so only the owner should use it.
 */
#include "services/crash_traces.h"

#include <linux/limits.h>
#include <time.h>

#include <atomic>
#include <cstring>

#include "services/crash_dump_files.h"
#include "services/diagnostic_log_signal.h"
#include "services/raw_syscalls.h"
#include "services/signal_safe_text.h"

namespace services {
namespace {

constexpr char kCrashKey[] = "crash";

std::atomic<bool> armed{false};
std::atomic<pid_t> crashOwner{0};
std::atomic<bool> crashDone{false};

// Storage of the crash path, used by the owner only.
constinit char lastDumpPath[PATH_MAX] = {};
ModuleTable crashModules;

}  // namespace

void ArmCrashCapture() { armed.store(true); }
bool IsCrashCaptureArmed() { return armed.load(); }

bool BeginCrashCapture() {
  const pid_t self = raw::ThreadId();
  pid_t expected = 0;
  // expected starts at 0 (no owner); when the exchange fails, it holds the current owner's id.
  if (crashOwner.compare_exchange_strong(expected, self)) return true;
  if (expected == self) return false;
  // Polls every 10 ms, so a second crashing thread does not go on to end the process before the
  // owner's traces are done.
  while (!crashDone.load()) {
    const timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

void EndCrashCapture() { crashDone.store(true); }

bool WriteCrashDump(const CrashSnapshot& snapshot, ModuleTable& modules) {
  char path[PATH_MAX];
  const int fd = CreateCrashDumpFile(path, sizeof path);
  if (fd < 0) return false;
  const bool written = WriteMinidump(fd, snapshot, modules);
  raw::Close(fd);
  // A partly written dump is removed, so it never shows up in ListCrashDumps.
  if (!written) {
    raw::Unlink(path);
    return false;
  }
  // lastDumpPath changes only after a successful write, so a failed attempt keeps the previous
  // path.
  std::memcpy(lastDumpPath, path, std::strlen(path) + 1);
  return true;
}

void WriteFaultLine(std::uint32_t code, std::uint64_t address, bool dumped) {
  char where[512];
  // Reloaded for each fault line, so the table matches the modules loaded at crash time.
  crashModules.Load();
  FormatCodeAddress(crashModules, address, where, sizeof where);
  SignalSafeText<1024> text;
  text.Append("code=0x").AppendHex(code, 8, true).Append(" at=").Append(where);
  text.Append(" dump=").Append(dumped ? "yes" : "failed");
  WriteCrashLine(text.c_str());
}

void WriteCrashLine(const char* text) { WriteLogLineSignalSafe(kCrashKey, text); }

const char* LastCrashDumpPath() { return lastDumpPath; }

ModuleTable& CrashPathModules() { return crashModules; }

}  // namespace services
