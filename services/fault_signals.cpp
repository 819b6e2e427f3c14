/*
 * Turns the hardware-fault signals SIGSEGV, SIGBUS, SIGILL and SIGFPE into either a jump back into
 * a fault guard or crash traces. OnFaultSignal maps each signal to a Windows-style code and treats
 * a SIGSEGV just below the thread's stack as a stack overflow. A processor fault with a guardable
 * code, on a thread with an entered guard, pops that frame and siglongjmps into it. Any other
 * fault writes a dump and a crash line through the crash-capture owner, then restores the earlier
 * handler. The per-thread guard chain and stack bound are thread_local, and
 * InstallThreadSignalStack gives its calling thread an alternate stack, so the handler can run
 * even when the normal stack is exhausted.
 */
#include "services/fault_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "services/crash_traces.h"
#include "services/fault_codes.h"
#include "services/fault_guard_frame.h"
#include "services/raw_syscalls.h"

namespace services {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr std::size_t kSignalStackSize = 64 * 1024;
// A fault this far below a thread's lowest stack address is taken for a stack overflow.
constexpr std::uintptr_t kStackOverflowSpan = 64 * 1024;

// Indexed by signal number and filled once by InstallFaultSignalHandler; PassOn reinstalls these
// entries.
struct sigaction previousActions[NSIG];

// Plain thread-local values: the handler reads them without any initialisation call.
thread_local FaultGuardFrame* innermostGuard = nullptr;
// Set by InstallThreadSignalStack; while it is 0, stack-overflow detection is off for the thread.
thread_local std::uintptr_t stackLowest = 0;

// The thread's alternate signal stack, given back when the thread ends.
class ThreadSignalStack {
 public:
  ThreadSignalStack() {
    const long minimum = sysconf(_SC_MINSIGSTKSZ);
    // Adds the system's minimum signal-stack size on top of 64 KiB; when sysconf gives no value,
    // only 64 KiB is used.
    size_ = kSignalStackSize + (minimum > 0 ? static_cast<std::size_t>(minimum) : 0);
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                        -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = size_;
    // On failure the memory is unmapped and memory_ stays null, so the destructor does nothing.
    if (sigaltstack(&stack, nullptr) != 0) {
      munmap(memory, size_);
      return;
    }
    memory_ = memory;
  }

  ~ThreadSignalStack() {
    if (memory_ == nullptr) return;
    stack_t disable = {};
    disable.ss_flags = SS_DISABLE;
    // Disabled before unmapping, so the kernel never delivers a signal onto freed memory.
    sigaltstack(&disable, nullptr);
    munmap(memory_, size_);
  }

  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

 private:
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

std::uintptr_t LowestStackAddress() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  return known ? reinterpret_cast<std::uintptr_t>(lowest) : 0;
}

bool IsStackOverflow(int signalNumber, const siginfo_t& info) {
  // Example: with stackLowest at 0x70000000, a fault address from 0x6FFF0000 up to 0x6FFFFFFF
  // counts as an overflow; 0x70000000 and above do not.
  const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
  return signalNumber == SIGSEGV && stackLowest != 0 && address < stackLowest &&
         address >= stackLowest - kStackOverflowSpan;
}

void CaptureFault(int signalNumber, const siginfo_t& info, const ucontext_t& context,
                  std::uint32_t code) {
  if (!IsCrashCaptureArmed() || !BeginCrashCapture()) return;
  CrashSnapshot snapshot;
  snapshot.context = &context;
  snapshot.threadId = raw::ThreadId();
  snapshot.hasException = true;
  snapshot.signalNumber = signalNumber;
  snapshot.signalCode = info.si_code;
  snapshot.faultAddress = reinterpret_cast<std::uint64_t>(info.si_addr);
  const bool dumped = WriteCrashDump(snapshot, CrashPathModules());
  // REG_RIP is the x86-64 instruction pointer at the fault, which locates the faulting code rather
  // than the bad data address.
  WriteFaultLine(code, static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_RIP]), dumped);
  EndCrashCapture();
}

// Restores the handler that was in place before ours. A fault of the processor repeats when
// the handler returns and then meets that handler; a signal that was sent is sent again.
void PassOn(int signalNumber, const siginfo_t& info) {
  sigaction(signalNumber, &previousActions[signalNumber], nullptr);
  // si_code <= 0 marks a signal sent by a process, which would not repeat on return, so it is
  // raised again on this thread.
  if (info.si_code <= 0) {
    ::syscall(SYS_tgkill, raw::ProcessId(), raw::ThreadId(), signalNumber);
  }
}

void OnFaultSignal(int signalNumber, siginfo_t* info, void* rawContext) {
  // Calls in this handler can change errno, and the interrupted code must see its own value again.
  const int savedErrno = errno;
  const auto& context = *static_cast<const ucontext_t*>(rawContext);
  const bool fromProcessor = info->si_code > 0;
  const std::uint32_t code = IsStackOverflow(signalNumber, *info)
                                 ? kStackOverflow
                                 : FaultCodeOfSignal(signalNumber, info->si_code);
  FaultGuardFrame* guard = innermostGuard;
  // Only processor faults are caught; a fault signal sent with kill is never turned into a guard
  // result.
  if (fromProcessor && guard != nullptr && IsGuardableFaultCode(code)) {
    // The frame is popped before the jump, because the jump leaves it and LeaveFaultGuardFrame
    // will not run.
    innermostGuard = guard->outer;
    guard->faultCode = code;
    errno = savedErrno;
    siglongjmp(guard->jump, 1);
  }
  CaptureFault(signalNumber, *info, context, code);
  PassOn(signalNumber, *info);
  errno = savedErrno;
}

}  // namespace

void InstallFaultSignalHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_sigaction = &OnFaultSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kFaultSignals) {
      // The earlier handlers are saved so that PassOn can hand unguarded faults back to them.
      sigaction(signalNumber, &action, &previousActions[signalNumber]);
    }
  });
}

void InstallThreadSignalStack() {
  // A thread_local object, built on this thread's first call and destroyed when the thread ends,
  // which releases its stack.
  static thread_local ThreadSignalStack stack;
  // The stack bound is looked up once per thread; a lookup that fails leaves 0, and the next call
  // tries again.
  if (stackLowest == 0) stackLowest = LowestStackAddress();
}

void EnterFaultGuardFrame(FaultGuardFrame& frame) {
  InstallFaultSignalHandler();
  frame.outer = innermostGuard;
  innermostGuard = &frame;
}

void LeaveFaultGuardFrame(FaultGuardFrame& frame) { innermostGuard = frame.outer; }

void UnblockFaultSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : kFaultSignals) sigaddset(&signals, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace services
