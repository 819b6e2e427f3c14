/*
 * Tests the signal-safe log writer. PrepareSignalSafeLog fixes the file and the name, and
 * WriteLogLineSignalSafe then appends one CRLF line made of a local time stamp, the name with its
 * version, a category and a text. The tests cover the byte order mark on a new file and appending
 * to an existing one. They also cover writing while another thread holds LogMutex, cutting long
 * text on a UTF-8 boundary, and turning the writer off with an empty path.
 */
#include "services/diagnostic_log_signal.h"

#include <ctime>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/diagnostic_log.h"
#include "tests/services/log_test_files.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;
using logtest::kBom;
using logtest::ReadBytes;
using testsupport::ScratchFolder;

// The line's local time stamp as seconds since 1970.
std::time_t StampOf(const std::string& line) {
  std::tm stamp{};
  EXPECT_NE(strptime(line.c_str(), "%Y-%m-%d %H:%M:%S", &stamp), nullptr) << line;
  // -1 lets mktime decide whether daylight saving time applied, so the result compares with the
  // clock's seconds.
  stamp.tm_isdst = -1;
  return std::mktime(&stamp);
}

// The clock the writer reads, in whole seconds.
std::time_t ClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

TEST(SignalSafeLog, WritesBomAndOneLocalTimeLine) {
  ScratchFolder scratch;
  const fs::path log = scratch.path() / "kestrelvan.log";
  PrepareSignalSafeLog(log, "tamblet");

  const std::time_t before = ClockSeconds();
  WriteLogLineSignalSafe("crash", "code=0xC0000005 at=0x1234 dump=x.dmp");
  const std::time_t after = ClockSeconds();
  // A null category and a null text leave both fields empty, as the two adjacent separators in the
  // second line show.
  WriteLogLineSignalSafe(nullptr, nullptr);

  const std::string bytes = ReadBytes(log);
  const std::vector<std::string> lines = logtest::LinesAfterBom(bytes);
  ASSERT_EQ(lines.size(), 2u) << bytes;
  EXPECT_TRUE(logtest::IsStampedLine(
      lines[0], " | tamblet 1.3 | crash | code=0xC0000005 at=0x1234 dump=x.dmp"))
      << lines[0];
  EXPECT_TRUE(logtest::IsStampedLine(lines[1], " | tamblet 1.3 |  | ")) << lines[1];
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const std::time_t stamp = StampOf(lines[0]);
  // The stamp must lie between the clock readings taken around the write, so it records the moment
  // of writing.
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
}

TEST(SignalSafeLog, AppendsWithoutBomToAFileThatHasContent) {
  ScratchFolder scratch;
  const fs::path log = scratch.path() / "kestrelvan.log";
  logtest::WriteBytes(log, "older\r\n");
  PrepareSignalSafeLog(log, "tamblet");
  WriteLogLineSignalSafe("crash", "kind=abort");
  const std::string bytes = ReadBytes(log);
  // rfind at position 0 returns 0 only if the file still starts with the old line.
  EXPECT_EQ(bytes.rfind("older\r\n", 0), 0u);
  EXPECT_EQ(bytes.find(kBom), std::string::npos);
  EXPECT_NE(bytes.find("| crash | kind=abort\r\n"), std::string::npos);
}

TEST(SignalSafeLog, WritesWhileTheLogMutexIsHeldElsewhere) {
  ScratchFolder scratch;
  const fs::path log = scratch.path() / "kestrelvan.log";
  PrepareSignalSafeLog(log, "tamblet");

  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    std::lock_guard lock(LogMutex());
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  // The write runs on another thread while holder keeps the mutex; if it waited for the lock it
  // would not finish within 10 seconds.
  auto written = std::async(std::launch::async, [] { WriteLogLineSignalSafe("crash", "kind=terminate"); });
  const bool finished = written.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Released only after the wait, so a blocked writer could not have been freed by the holder
  // letting go.
  release.set_value();
  holder.join();

  EXPECT_TRUE(finished) << "the writer waited for the log mutex";
  EXPECT_NE(ReadBytes(log).find("| crash | kind=terminate\r\n"), std::string::npos);
  // The writer did not take the mutex from its holder, nor leave it locked.
  EXPECT_TRUE(LogMutex().try_lock());
  LogMutex().unlock();
}

TEST(SignalSafeLog, LongTextIsCutOnACharacterBoundary) {
  ScratchFolder scratch;
  const fs::path log = scratch.path() / "kestrelvan.log";
  PrepareSignalSafeLog(log, "tamblet");
  std::string text;
  // 3000 euro signs make 9000 bytes, more than one line can hold.
  for (int i = 0; i < 3000; ++i) text += "\xE2\x82\xAC";  // euro sign, 3 bytes
  WriteLogLineSignalSafe("crash", text.c_str());

  const std::string bytes = ReadBytes(log);
  ASSERT_GE(bytes.size(), 3u + 2u);
  // At most the 3-byte BOM plus a 4096-byte line.
  EXPECT_LE(bytes.size(), 3u + 4096u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  // 10 is the length of "| crash | ".
  const std::size_t textStart = bytes.find("| crash | ") + 10;
  const std::size_t textBytes = bytes.size() - 2 - textStart;
  EXPECT_GT(textBytes, 3000u);
  // A byte count divisible by 3 that ends in a whole euro sign before the CRLF means no character
  // was split.
  EXPECT_EQ(textBytes % 3, 0u);
  EXPECT_EQ(bytes.substr(bytes.size() - 5, 3), "\xE2\x82\xAC");
}

TEST(SignalSafeLog, WithoutALogPathNothingIsPrepared) {
  ScratchFolder scratch;
  const fs::path log = scratch.path() / "kestrelvan.log";
  PrepareSignalSafeLog(log, "tamblet");
  // The empty path replaces the prepared one, so the following write goes nowhere and the file is
  // never created.
  PrepareSignalSafeLog(fs::path(), "tamblet");
  WriteLogLineSignalSafe("crash", "kind=abort");
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace
