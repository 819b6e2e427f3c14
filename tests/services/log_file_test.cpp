/*
 * Tests log appending through WriteLogLineTo, which writes a stamped line under a mutex the caller
 * supplies. It starts a new or empty file with a byte-order mark and moves an oversize file to
 * ".1" before writing. NeedsRotation and AppendToLogFile are also checked directly. The fixture
 * gives each test a fresh log path and its own mutex, and the last test runs many writer threads
 * at once to show that lines never interleave.
 */
#include "services/log_file.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/log_line.h"
#include "services/log_writer.h"
#include "tests/services/log_test_files.h"
#include "tests/support/scratch_folder.h"

namespace services {
namespace {
namespace fs = std::filesystem;
using logtest::kBom;
using logtest::ReadBytes;
using testsupport::ScratchFolder;

class LogFileTest : public ::testing::Test {
 protected:
  void Write(const char* key, const char* text) {
    WriteLogLineTo(log_, "tamblet", mutex_, key, text);
  }
  // Writes one byte and then grows the file with resize_file, which fills the rest with zero
  // bytes, so the file reaches an exact size quickly.
  void MakeLogOfSize(std::uintmax_t size) {
    logtest::WriteBytes(log_, "x");
    fs::resize_file(log_, size);
  }

  ScratchFolder scratch_;
  const fs::path log_ = scratch_.path() / "kestrelvan.log";
  const fs::path rotated_ = scratch_.path() / "kestrelvan.log.1";
  std::mutex mutex_;
};

TEST_F(LogFileTest, NewFileStartsWithBomAndLinesEndWithCrLf) {
  Write("app.start", "one");
  Write(nullptr, nullptr);
  const std::string bytes = ReadBytes(log_);
  // Checked on the raw bytes because LinesAfterBom strips each CR LF.
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const std::vector<std::string> lines = logtest::LinesAfterBom(bytes);
  ASSERT_EQ(lines.size(), 2u) << bytes;
  EXPECT_TRUE(logtest::IsStampedLine(lines[0], " | tamblet 1.3 | app.start | one")) << lines[0];
  // A null key and a null text become empty fields, so the line ends with two spaces between the
  // last two bars.
  EXPECT_TRUE(logtest::IsStampedLine(lines[1], " | tamblet 1.3 |  | ")) << lines[1];
}

TEST_F(LogFileTest, EmptyFileLeftByTheProbeGetsTheBom) {
  logtest::WriteBytes(log_, "");
  Write("k", "t");
  EXPECT_EQ(ReadBytes(log_).rfind(kBom, 0), 0u);
}

TEST_F(LogFileTest, FileOfExactlyOneMebibyteIsNotRotated) {
  // At exactly the threshold the file is kept and the line is appended, because rotation needs a
  // size strictly above it.
  MakeLogOfSize(kLogRotationThreshold);
  Write("k", "t");
  EXPECT_FALSE(fs::exists(rotated_));
  EXPECT_GT(fs::file_size(log_), kLogRotationThreshold);
}

TEST_F(LogFileTest, LargerFileMovesToDotOneReplacingTheOlderOne) {
  logtest::WriteBytes(rotated_, "oldest");
  MakeLogOfSize(kLogRotationThreshold + 1);
  Write("k", "after");
  // The .1 file now holds the former log and has replaced "oldest". The new log starts fresh with
  // its mark.
  EXPECT_EQ(fs::file_size(rotated_), kLogRotationThreshold + 1);
  const std::string bytes = ReadBytes(log_);
  EXPECT_EQ(bytes.rfind(kBom, 0), 0u);
  EXPECT_NE(bytes.find("| k | after\r\n"), std::string::npos);
}

TEST(LogRotation, ComparesTheFullSize) {
  EXPECT_FALSE(NeedsRotation(0));
  EXPECT_FALSE(NeedsRotation(kLogRotationThreshold));
  EXPECT_TRUE(NeedsRotation(kLogRotationThreshold + 1));
  // Near 4 GiB the low 32 bits alone would read as 0 or 5 and rotation would be missed, so these
  // cases show that the full 64-bit size is compared.
  EXPECT_TRUE(NeedsRotation(0x100000000ull));       // low 32 bits zero
  EXPECT_TRUE(NeedsRotation(0x100000000ull + 5));   // low 32 bits small
}

TEST_F(LogFileTest, FileBeyondFourGibibytesRotatesToo) {
  std::error_code error;
  logtest::WriteBytes(log_, "x");
  // With an error_code, resize_file reports a failure instead of throwing, so a file system
  // without sparse files skips the test.
  fs::resize_file(log_, 0x100000000ull + 5, error);  // sparse
  if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
  Write("k", "t");
  EXPECT_EQ(fs::file_size(rotated_), 0x100000000ull + 5);
  // After rotation the new log holds only the mark and one short line.
  EXPECT_LT(fs::file_size(log_), 200u);
}

TEST_F(LogFileTest, FailedRotationAppendsToTheLargeFile) {
  fs::create_directory(rotated_);  // the move cannot replace a folder
  MakeLogOfSize(kLogRotationThreshold + 1);
  Write("k", "t");
  EXPECT_TRUE(fs::is_directory(rotated_));
  // The line still lands in the oversize log, so a failed move loses nothing.
  EXPECT_GT(fs::file_size(log_), kLogRotationThreshold + 1);
}

TEST_F(LogFileTest, UnopenableLogLosesTheLineQuietly) {
  fs::create_directory(log_);
  Write("k", "t");
  EXPECT_TRUE(fs::is_directory(log_));
  // AppendToLogFile reports the failure by returning false, while WriteLogLineTo gives no sign of
  // it.
  EXPECT_FALSE(AppendToLogFile(log_.c_str(), "x", 1));
}

// Each thread's text holds its number and 300 copies of its own letter (thread 3 gives 'd'). A
// line built from two writers' bytes therefore matches no TextOf.
std::string TextOf(int thread) {
  return "thread " + std::to_string(thread) + " " + std::string(300, static_cast<char>('a' + thread));
}

TEST_F(LogFileTest, LinesOfManyThreadsStayWhole) {
  // Each line is about 355 bytes: 19 for the stamp, 24 for " | tamblet 1.3 | load | ", 9 or 10 for
  // "thread N ", 300 letters and the CR LF. The 1600 lines come to about 567,000 bytes.
  constexpr int kThreads = 16;
  constexpr int kLinesEach = 100;  // stays below the rotation threshold
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      const std::string text = TextOf(t);
      for (int i = 0; i < kLinesEach; ++i) Write("load", text.c_str());
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::string bytes = ReadBytes(log_);
  // A second mark after offset 0 would mean a writer found the file empty partway through the run
  // and started it again.
  EXPECT_EQ(bytes.find(kBom, 1), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::vector<int> counts(kThreads);
  for (const std::string& line : logtest::LinesAfterBom(bytes)) {
    // The pattern is 17 characters long. If it is missing, npos plus 17 wraps to 16, which the
    // next assert rejects. A real match starts after the 19-character stamp, so the result is well
    // above 17.
    const std::size_t number = line.find(" | load | thread ") + 17;
    ASSERT_GT(number, 17u) << line;
    const int thread = std::atoi(line.c_str() + number);
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
    // Matching the whole line against its own thread's text shows that no other writer's bytes got
    // into it.
    ASSERT_TRUE(logtest::IsStampedLine(line, " | tamblet 1.3 | load | " + TextOf(thread))) << line;
    ++counts[thread];
  }
  for (int count : counts) EXPECT_EQ(count, kLinesEach);
}

}  // namespace
}  // namespace services
