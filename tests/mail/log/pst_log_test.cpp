/*
 * Checks the log that writes each line twice: with a date stamp to a log file and without it to a
 * sink callback on a fixed channel. A line is the tag, then " | " and the cleaned text when there
 * is any. Cleaning turns each CR and LF into a blank and drops trailing blanks and backslashes,
 * and invalid bytes become U+FFFD. A hold collects a thread's lines instead of writing them. The
 * file's path is kept once found: beside the program, or else in the state folder.
 */
#include "mail/log/pst_log.h"

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/mail/support/pst_log_capture.h"
#include "tests/support/scoped_environment.h"

namespace {
namespace fs = std::filesystem;

using testsupport::PstLogCapture;
using testsupport::ScopedEnvironment;

// Each file line under the capture starts with this stamp; its fields are not zero-padded and two
// blanks follow it.
constexpr char kStamp[] = "2024-3-5 9:7:2  ";

TEST(PstLog, StampedLineInFileAndPlainLineToSink) {
  PstLogCapture capture;
  PstLog("open", "mailbox.pst");
  EXPECT_EQ(capture.FileText(), std::string(kStamp) + "open | mailbox.pst\n");
  ASSERT_EQ(capture.SinkCalls().size(), 1u);
  EXPECT_EQ(capture.SinkCalls()[0].channel, "brantic");
  EXPECT_EQ(capture.SinkCalls()[0].line, "open | mailbox.pst");
}

TEST(PstLog, BuildsTagAndCleanedText) {
  struct Case {
    const char* tag;
    const char* text;
    std::string line;
  };
  // A null tag prints "?", a null or empty text leaves the bare tag, and an empty tag still gets
  // the separator.
  const Case cases[] = {
      {nullptr, nullptr, "?"},
      {"tag", nullptr, "tag"},
      {"tag", "", "tag"},
      {"", "text", " | text"},
      {"t", "a\r\nb \\ ", "t | a  b"},
      {"t", " \\ \\", "t | "},
      {"t", "C:\\dir\\", "t | C:\\dir"},
      {"t", "bad \xFF byte", "t | bad \xEF\xBF\xBD byte"},
  };
  PstLogCapture capture;
  for (const Case& c : cases) PstLog(c.tag, c.text);
  const std::vector<std::string> sink = capture.SinkLines();
  const std::vector<std::string> file = capture.FileLines();
  ASSERT_EQ(sink.size(), std::size(cases));
  ASSERT_EQ(file.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(sink[i], cases[i].line) << "case " << i;
    EXPECT_EQ(file[i], kStamp + cases[i].line) << "case " << i;
  }
}

TEST(PstLog, WideVariantConvertsToUtf8) {
  PstLogCapture capture;
  // A null wide tag also becomes "?", and the converted text is cleaned, losing its trailing CR,
  // LF and backslash.
  PstLogW(nullptr, L"caf\u00E9\r\n\\");
  PstLogW(L"w", nullptr);
  EXPECT_EQ(capture.SinkLines(), (std::vector<std::string>{"? | caf\xC3\xA9", "w"}));
}

TEST(PstLog, CleanPstLogText) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb \\ ", "a  b"}, {"", ""},           {" \\ \\", ""},
      {"a\\b", "a\\b"},       {"line\n", "line"}, {"\r\n mid \r\n end", "   mid    end"},
  };
  for (const auto& [text, cleaned] : cases) EXPECT_EQ(CleanPstLogText(text), cleaned) << text;
}

TEST(PstLog, WithoutSinkOnlyTheFileIsWritten) {
  PstLogCapture capture;
  // With the sink unhooked, the line still reaches the file with its stamp.
  SetPstLogCallback(nullptr);
  PstLog("quiet", nullptr);
  EXPECT_TRUE(capture.SinkCalls().empty());
  EXPECT_EQ(capture.FileLines(), std::vector<std::string>{std::string(kStamp) + "quiet"});
}

TEST(PstLog, LinesFromManyThreadsStayWholeAndInOneOrder) {
  PstLogCapture capture;
  constexpr int kThreads = 8;
  constexpr int kLinesPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each line is 3000 copies of one letter, so writes that interleave show up as mixed letters
      // within a line.
      const std::string text(3000, static_cast<char>('a' + t));
      for (int i = 0; i < kLinesPerThread; ++i) PstLog("thread", text.c_str());
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> sink = capture.SinkLines();
  const std::vector<std::string> file = capture.FileLines();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kThreads * kLinesPerThread));
  ASSERT_EQ(sink.size(), file.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    const std::string& line = sink[i];
    // "thread | " takes 9 bytes; any different letter after them means two lines were mixed.
    ASSERT_EQ(line.size(), 9u + 3000u);
    EXPECT_EQ(line.find_first_not_of(line.back(), 9), std::string::npos) << "line " << i;
    // File and sink list the lines in the same order, so one line's two writes are never reordered
    // against another thread's.
    EXPECT_EQ(file[i], kStamp + line) << "line " << i;
  }
}

TEST(PstLog, AHoldKeepsTheLinesOfItsThreadUntilTheyAreAppended) {
  PstLogCapture capture;
  std::vector<std::string> outer;
  std::vector<std::string> inner;
  {
    // While a hold lives, this thread's lines go into its vector instead of the file and sink; an
    // inner hold takes over until it ends.
    const PstLogHold holdOuter(outer);
    PstLog("read", "first");
    {
      const PstLogHold holdInner(inner);
      PstLog("read", "second");
    }
    // The other thread has no hold, so its line reaches the file at once.
    std::thread([] { PstLog("other", "thread"); }).join();
    PstLog("read", "third");
  }
  PstLog("after", nullptr);
  EXPECT_EQ(outer, (std::vector<std::string>{"read | first", "read | third"}));
  EXPECT_EQ(inner, std::vector<std::string>{"read | second"});
  // Held lines carry no stamp; appending writes them to the file stamped, after the lines logged
  // meanwhile.
  for (const std::string& line : outer) AppendPstLogLine(line);
  EXPECT_EQ(capture.FileText(), std::string(kStamp) + "other | thread\n" + kStamp + "after\n" + kStamp +
                                    "read | first\n" + kStamp + "read | third\n");
}

TEST(PstLogPath, BesideTheProgramWhenWritableWithoutLeavingTheProbe) {
  PstLogCapture capture;
  // The probe file used to test whether the folder is writable is removed afterwards.
  EXPECT_EQ(GetPstLogPath(), capture.programFolder() / "brantic.log");
  EXPECT_FALSE(fs::exists(capture.programFolder() / ".brantic_log_probe"));
}

// The program folder cannot hold files when it is a regular file.
TEST(PstLogPath, FallsBackToTheLocalDataFolder) {
  PstLogCapture capture;
  const fs::path scratch = capture.programFolder();
  const fs::path notAFolder = scratch / "program";
  std::ofstream(notAFolder).put('x');
  ScopedEnvironment environment;
  environment.Set("XDG_STATE_HOME", (scratch / "state").string());
  // Both a program folder that is a file and an empty program folder make the log fall back to
  // XDG_STATE_HOME.
  for (const fs::path& programFolder : {notAFolder, fs::path()}) {
    SetPstLogEnvironment({.programFolder = [programFolder] { return programFolder; }});
    PstLog("fallback", nullptr);
    const fs::path expected = scratch / "state" / "Kestrelvan" / "Brantic" / "brantic.log";
    EXPECT_EQ(GetPstLogPath(), expected);
    EXPECT_TRUE(fs::is_regular_file(expected));
  }
}

TEST(PstLogPath, NoUsableFolderReachesTheSinkOnlyAndIsTriedAgain) {
  PstLogCapture capture;
  const fs::path blocker = capture.programFolder() / "blocker";
  std::ofstream(blocker).put('x');
  ScopedEnvironment environment;
  // The state folder is a file as well, so the log can be created nowhere.
  environment.Set("XDG_STATE_HOME", blocker.string());
  SetPstLogEnvironment({.programFolder = [blocker] { return blocker; }});
  PstLog("lost", nullptr);
  // No path is kept, so the next line tries the folders again.
  EXPECT_EQ(GetPstLogPath(), fs::path());
  EXPECT_EQ(capture.SinkLines(), std::vector<std::string>{"lost"});

  // Once the file is gone, the folder below the state path can be created, and that path is kept.
  fs::remove(blocker);
  PstLog("found", nullptr);
  EXPECT_EQ(GetPstLogPath(), blocker / "Kestrelvan" / "Brantic" / "brantic.log");
  EXPECT_TRUE(fs::is_regular_file(GetPstLogPath()));
}

TEST(PstLogPath, TheFirstPathFoundIsKept) {
  PstLogCapture capture;
  const fs::path first = GetPstLogPath();
  // Removing the folder does not change the path already found; it is not looked up again.
  fs::remove_all(capture.programFolder());
  EXPECT_EQ(GetPstLogPath(), first);
  // The C string accessor names the same kept path.
  EXPECT_STREQ(GetPstLogPathCString(), first.c_str());
}

}  // namespace
