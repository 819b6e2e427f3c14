/*
 * Tests the diagnostic log: the file path beside the executable, which every thread shares, and an
 * event line reaching that file. It also checks the executable name, the version, the file name
 * helper, and FormatLogEventText's cut at 1023 UTF-16 units without splitting a character.
 */
#include "services/diagnostic_log.h"

#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "platform/user_folders.h"
#include "services/log_writer.h"
#include "tests/services/log_test_files.h"

namespace {
namespace fs = std::filesystem;

TEST(DiagnosticLog, LogLivesBesideTheExecutableAndIsFixedForAllThreads) {
  std::vector<const fs::path*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Eight threads ask for the path at once; equal addresses show that they all got the same
    // object.
    threads.emplace_back([&seen, i] { seen[i] = &GetLogFilePath(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const fs::path* path : seen) EXPECT_EQ(path, &GetLogFilePath());

  EXPECT_EQ(GetLogFilePath(), platform::ExecutableFolder() / "kestrelvan.log");
  EXPECT_TRUE(fs::is_regular_file(GetLogFilePath()));
  EXPECT_EQ(GetLogFolder(), platform::ExecutableFolder());
}

TEST(DiagnosticLog, EventLineReachesTheLogFile) {
  // The process id makes the key unique to this run.
  const std::string key = "test.event." + std::to_string(::getpid());
  // Formatting is printf-style, so the expected text is value=42 1.50.
  LogEvent(key.c_str(), "%s=%d %.2f", "value", 42, 1.5);
  EXPECT_NE(logtest::ReadBytes(GetLogFilePath()).find(" | " + key + " | value=42 1.50\r\n"),
            std::string::npos);
}

TEST(DiagnosticLog, NamesAndVersion) {
  EXPECT_EQ(GetExeBaseName(), "services_tests");
  EXPECT_STREQ(GetAppVersion(), "1.3");
  EXPECT_EQ(FileNameOfPath("a/b\\c"), "c");
  // These expectations show that a backslash splits ahead of a later slash, and a trailing
  // separator gives an empty name.
  EXPECT_EQ(FileNameOfPath("a\\b/c"), "b/c");
  EXPECT_EQ(FileNameOfPath("a/b"), "b");
  EXPECT_EQ(FileNameOfPath("abc"), "abc");
  EXPECT_EQ(FileNameOfPath(""), "");
  EXPECT_EQ(FileNameOfPath("dir/"), "");
}

TEST(LogEventText, LongOutputIsCutTo1023Units) {
  // %5000s pads the text to 5000 characters, which are cut to 1023.
  EXPECT_EQ(services::FormatLogEventText("%5000s", "x").size(), 1023u);
  EXPECT_EQ(services::FormatLogEventText("%s", "short"), "short");
}

TEST(LogEventText, CutNeverSplitsACharacter) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const std::string text = services::FormatLogEventText("%s%s", std::string(1022, 'a').c_str(), emoji.c_str());
  // 1022 units plus the emoji's two would make 1024, so the whole emoji is dropped.
  EXPECT_EQ(text, std::string(1022, 'a'));

  std::string euros;
  for (int i = 0; i < 2000; ++i) euros += "\xE2\x82\xAC";
  const std::string cut = services::FormatLogEventText("%s", euros.c_str());
  // Each euro sign is 3 bytes but one UTF-16 unit, so the cut keeps 1023 of them, which is 3069
  // bytes.
  EXPECT_EQ(cut, euros.substr(0, 3 * 1023));
  EXPECT_EQ(platform::Utf16UnitCount(cut), 1023u);
}

}  // namespace
