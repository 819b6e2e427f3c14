/*
 * Translates POSIX fault signals and their si_code into Windows exception codes, and decides which
 * of those codes a fault guard may recover from.
 */
#include "services/fault_codes.h"

namespace services {

std::uint32_t FaultCodeOfSignal(int signalNumber, int signalCode) {
  switch (signalNumber) {
    case SIGBUS:
      // Only an alignment fault counts as misalignment; every other SIGBUS code is reported as an
      // in-page error.
      return signalCode == BUS_ADRALN ? kDatatypeMisalignment : kInPageError;
    case SIGILL:
      return kIllegalInstruction;
    case SIGFPE:
      switch (signalCode) {
        case FPE_INTDIV: return kIntegerDivideByZero;
        case FPE_INTOVF: return kIntegerOverflow;
        case FPE_FLTDIV: return kFloatDivideByZero;
        case FPE_FLTOVF: return kFloatOverflow;
        case FPE_FLTUND: return kFloatUnderflow;
        case FPE_FLTRES: return kFloatInexactResult;
        case FPE_FLTSUB: return kArrayBoundsExceeded;
        // Every other floating-point si_code falls back to invalid operation.
        default: return kFloatInvalidOperation;
      }
    default:
      // SIGSEGV, and any signal not listed, is an access violation.
      return kAccessViolation;
  }
}

// Stack overflow, integer overflow and the floating-point overflow, underflow, inexact and invalid
// codes fall to default and are never survived.
bool IsGuardableFaultCode(std::uint32_t code) {
  switch (code) {
    case kAccessViolation:
    case kInPageError:
    case kDatatypeMisalignment:
    case kIllegalInstruction:
    case kArrayBoundsExceeded:
    case kFloatDivideByZero:
    case kIntegerDivideByZero:
    case kPrivilegedInstruction:
      return true;
    default:
      return false;
  }
}

}  // namespace services
