#include "services/fault_guard.h"

#include "services/fault_guard_frame.h"

// No object with a destructor lives in this frame: the fault handler's jump back skips
// every destructor between the fault and here.
bool RunGuarded(GuardedStep step, void* argument, std::uint32_t* faultCodeOut) {
  services::FaultGuardFrame frame;
  if (sigsetjmp(frame.jump, 0) != 0) {
    services::UnblockFaultSignals();
    if (faultCodeOut != nullptr) *faultCodeOut = frame.faultCode;
    return false;
  }
  services::EnterFaultGuardFrame(frame);
  try {
    step(argument);
  } catch (...) {
    services::LeaveFaultGuardFrame(frame);
    throw;
  }
  services::LeaveFaultGuardFrame(frame);
  return true;
}
