/*
 * Checks, from one table of cases, FaultCodeOfSignal's mapping from a signal number and its
 * si_code to a Windows fault code, and which codes IsGuardableFaultCode accepts.
 */
#include "services/fault_codes.h"

#include <gtest/gtest.h>

namespace {

struct SignalCase {
  int signalNumber;
  int signalCode;
  std::uint32_t code;
  bool guardable;
};

TEST(FaultCodesTest, SignalsStandForTheirWindowsCodes) {
  const SignalCase cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0xC0000005, true},   {SIGSEGV, SEGV_ACCERR, 0xC0000005, true},
      {SIGBUS, BUS_ADRERR, 0xC0000006, true},     {SIGBUS, BUS_ADRALN, 0x80000002, true},
      {SIGILL, ILL_ILLOPC, 0xC000001D, true},     {SIGFPE, FPE_INTDIV, 0xC0000094, true},
      {SIGFPE, FPE_FLTDIV, 0xC000008E, true},     {SIGFPE, FPE_FLTSUB, 0xC000008C, true},
      {SIGFPE, FPE_INTOVF, 0xC0000095, false},    {SIGFPE, FPE_FLTINV, 0xC0000090, false},
  };
  // Each case checks both the code and whether a guard may catch that code; the two constants
  // after the loop are checked directly.
  for (const SignalCase& c : cases) {
    const std::uint32_t code = services::FaultCodeOfSignal(c.signalNumber, c.signalCode);
    EXPECT_EQ(code, c.code) << c.signalNumber << "/" << c.signalCode;
    EXPECT_EQ(services::IsGuardableFaultCode(code), c.guardable) << std::hex << code;
  }
  EXPECT_TRUE(services::IsGuardableFaultCode(services::kPrivilegedInstruction));
  EXPECT_FALSE(services::IsGuardableFaultCode(services::kStackOverflow));
}

}  // namespace
