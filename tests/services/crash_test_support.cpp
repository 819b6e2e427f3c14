/*
 * Implements the crash test fixture. SetUp and TearDown point the dump folder at the scratch
 * folder and back. InstallHandlersInChild prepares the handlers and the signal-safe log inside a
 * death test's child, and CrashLines and OnlyDump read back what that child left. Under
 * AddressSanitizer, the allocator is told to return null on an impossible allocation.
 */
#include "tests/services/crash_test_support.h"

#include <fstream>
#include <iterator>

#include "services/crash_capture.h"
#include "services/diagnostic_log_signal.h"

#if defined(__SANITIZE_ADDRESS__)
// An impossible allocation must fail with a null result, as without the sanitizer, for the
// out-of-memory line to be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace crashtest {

void CrashCaptureTest::SetUp() {
  services::OverrideCrashDumpFolder(scratch_.path());
}

void CrashCaptureTest::TearDown() { services::OverrideCrashDumpFolder({}); }

void CrashCaptureTest::InstallHandlersInChild() const {
  InstallCrashHandlers();
  // The second argument is the name written into each line's header, as tamblet appears in the
  // signal-safe log tests.
  PrepareSignalSafeLog(LogFile(), "crash_tests");
  services::OverrideCrashDumpFolder(scratch_.path());
}

std::vector<std::string> CrashCaptureTest::CrashLines() const {
  // A missing file reads as empty and gives no lines.
  std::ifstream in(LogFile(), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string marker = " | crash | ";
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < log.size();) {
    std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    const std::size_t at = line.find(marker);
    if (at != std::string::npos) lines.push_back(line.substr(at + marker.size()));
    // Skips the CRLF; after a last line without one, start passes the end and the loop stops.
    start = end + 2;
  }
  return lines;
}

MinidumpContents CrashCaptureTest::OnlyDump() const {
  const std::vector<std::filesystem::path> dumps = ListCrashDumps();
  EXPECT_EQ(dumps.size(), 1u);
  // The count failure is already reported; returning empty contents lets the caller's checks fail
  // instead of crashing.
  if (dumps.empty()) return {};
  std::string error;
  std::optional<MinidumpContents> dump = ReadMinidump(dumps.front(), error);
  EXPECT_TRUE(dump.has_value()) << error;
  return dump.value_or(MinidumpContents{});
}

}  // namespace crashtest
