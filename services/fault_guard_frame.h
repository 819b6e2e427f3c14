// Frames of the fault guard. While a frame is entered on a thread, a hardware fault on that
// thread with a code a guard may survive (IsGuardableFaultCode) jumps back to the frame's
// jump buffer with the fault code instead of counting as a crash. Frames nest: the innermost
// one catches, and it is left by the jump.
#pragma once

#include <csetjmp>
#include <cstdint>

namespace services {

struct FaultGuardFrame {
  sigjmp_buf jump;  // set with sigsetjmp(jump, 0) before entering
  FaultGuardFrame* outer = nullptr;
  volatile std::uint32_t faultCode = 0;
};

// Makes frame the calling thread's innermost guard; installs the fault signal handler when
// it is not yet installed.
void EnterFaultGuardFrame(FaultGuardFrame& frame);
// Leaves frame, the calling thread's innermost guard, after its step returned or threw.
void LeaveFaultGuardFrame(FaultGuardFrame& frame);
// After the jump back: the jump restores no signal mask (saving it would cost a system call
// on every guarded step), so the fault signal the handler ran with stays blocked until this.
void UnblockFaultSignals();

}  // namespace services
