#include "services/crash_capture.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <mutex>

#include "services/crash_traces.h"
#include "services/diagnostic_log_signal.h"
#include "services/fault_signals.h"
#include "services/out_of_memory.h"
#include "services/raw_syscalls.h"

namespace {

constexpr int kCrashExitCode = 3;

bool DumpWithoutException(const ucontext_t& context, services::ModuleTable& modules) {
  services::CrashSnapshot snapshot;
  snapshot.context = &context;
  snapshot.threadId = services::raw::ThreadId();
  return services::WriteCrashDump(snapshot, modules);
}

// A dump of the calling thread with its registers as they are here.
bool DumpCallingThread(services::ModuleTable& modules) {
  ucontext_t current;
  return getcontext(&current) == 0 && DumpWithoutException(current, modules);
}

// Leaves the line and a dump of the calling thread (with context when the caller has it),
// then ends the process without exit handlers, static destructors or stream flushes.
[[noreturn]] void EndProcessAfterCrash(const char* text, const ucontext_t* context) {
  using namespace services;
  if (IsCrashCaptureArmed() && BeginCrashCapture()) {
    WriteCrashLine(text);
    if (context != nullptr) {
      DumpWithoutException(*context, CrashPathModules());
    } else {
      DumpCallingThread(CrashPathModules());
    }
    EndCrashCapture();
  }
  _exit(kCrashExitCode);
}

void OnAbortSignalWithContext(int signalNumber, siginfo_t*, void* context) {
  static_cast<void>(signalNumber);
  EndProcessAfterCrash("kind=abort", static_cast<const ucontext_t*>(context));
}

void InstallAbortHandler() {
  struct sigaction action = {};
  action.sa_sigaction = &OnAbortSignalWithContext;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, nullptr);
}

}  // namespace

void InstallCrashHandlers() {
  // A second caller waits until the first one has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    PrepareSignalSafeLog();
    services::PrepareCrashDumpFiles();
    services::InstallFaultSignalHandler();
    InstallAbortHandler();
    InstallThreadTerminateHandler();
    services::InstallOutOfMemoryLine();
    services::ArmCrashCapture();
  });
}

void InstallThreadTerminateHandler() {
  services::InstallThreadSignalStack();
  std::set_terminate(&OnTerminate);
}

void OnTerminate() { EndProcessAfterCrash("kind=terminate", nullptr); }

void OnAbortSignal(int signalNumber) { OnAbortSignalWithContext(signalNumber, nullptr, nullptr); }

void OnPureCall() {
  if (!services::IsCrashCaptureArmed()) {
    static const char message[] = "pure virtual method called\n";
    services::raw::WriteAll(STDERR_FILENO, message, sizeof message - 1);
    std::terminate();
  }
  EndProcessAfterCrash("kind=purecall", nullptr);
}

// The runtime calls this for a call through a pure virtual slot.
extern "C" void __cxa_pure_virtual() { OnPureCall(); }

std::string DescribeCodeAddress(const void* address) {
  auto modules = std::make_unique<services::ModuleTable>();
  modules->Load();
  char text[512];
  const std::size_t length = services::FormatCodeAddress(
      *modules, reinterpret_cast<std::uint64_t>(address), text, sizeof text);
  return std::string(text, length);
}

std::filesystem::path WriteCrashDumpNow() {
  auto modules = std::make_unique<services::ModuleTable>();
  if (!DumpCallingThread(*modules)) return {};
  return services::LastCrashDumpPath();
}
