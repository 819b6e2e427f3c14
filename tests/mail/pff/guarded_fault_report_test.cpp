/*
 * Checks that reporting a guarded fault raises a process-wide count on every call but logs a line
 * only the first time a given step and code meet. The log lines are read back through a capture of
 * the log sink, and the count is compared against its value at the start of each test because
 * earlier faults in the process stay counted.
 */
#include "mail/pff/guarded_fault_report.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/mail/support/pst_log_capture.h"

namespace {

using testsupport::PstLogCapture;

// The expected log line; the code appears as lowercase hex with a 0x prefix.
std::string SehLine(const std::string& code, const std::string& step) {
  return "seh | survived a structural exception " + code + " in " + step +
         " - the damaged item was skipped";
}

// The second fault with the same step and code is counted but not logged, while changing either
// the step or the code gives a new line; a null step is logged as "?", and lines keep the order of
// first occurrence.
TEST(GuardedFaultReport, LogsOncePerStepAndCodeButCountsEveryFault) {
  PstLogCapture capture;
  const std::uint32_t before = GetGuardedFaultCount();
  ReportGuardedFault("attachment_read", 0xC0000005);
  ReportGuardedFault("attachment_read", 0xC0000005);
  EXPECT_EQ(GetGuardedFaultCount(), before + 2);
  ReportGuardedFault("message_body", 0xC0000005);
  ReportGuardedFault("attachment_read", 0x80000002);
  ReportGuardedFault(nullptr, 0xC0000094);
  EXPECT_EQ(GetGuardedFaultCount(), before + 5);
  EXPECT_EQ(capture.SinkLines(), (std::vector<std::string>{
                                     SehLine("0xc0000005", "attachment_read"),
                                     SehLine("0xc0000005", "message_body"),
                                     SehLine("0x80000002", "attachment_read"),
                                     SehLine("0xc0000094", "?"),
                                 }));
}

// A 300-character step is cut so that 191 characters follow the "seh | " prefix; the second name
// differs only past the cut, so it shares the key of the first and is counted without a second
// line.
TEST(GuardedFaultReport, LongStepNamesAreCutToTheLineLimit) {
  PstLogCapture capture;
  const std::uint32_t before = GetGuardedFaultCount();
  const std::string longStep(300, 's');
  ReportGuardedFault(longStep.c_str(), 0xC0000005);
  ReportGuardedFault((longStep + "x").c_str(), 0xC0000005);  // same key once cut
  ASSERT_EQ(capture.SinkLines().size(), 1u);
  EXPECT_EQ(capture.SinkLines()[0].size(), std::string("seh | ").size() + 191);
  EXPECT_EQ(GetGuardedFaultCount(), before + 2);
}

}  // namespace
