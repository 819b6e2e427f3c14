#include "mail/helpers/page_runner.h"

#include <sys/wait.h>

#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in converter that speaks the converter's protocol: a page a line of arguments,
// "<action> <file>", answered on standard error between progress lines. The actions:
// answer (writes the file), hang, die (killed in the middle of the page), leave (answers,
// then ends before the next page), echo (writes each of its arguments on a line) and says
// (writes its argument, with printf's escapes, to standard error and ends with code 3).
constexpr const char* kStandIn = R"(
page() {
  action=$1; shift
  for last in "$@"; do :; done
  printf 'Loading page (1/2)\n[>      ] 0%%\r[=======] 100%%\rPrinting pages (2/2)\n' >&2
  case $action in
  hang) sleep 60;;
  die) kill -9 $$;;
  echo) : > "$last"; for arg in "$@"; do printf '%s\n' "$arg" >> "$last"; done;;
  says) printf "$1" >&2; exit 3;;
  *) echo "page $last" > "$last";;
  esac
  printf 'Warning: a note on %s\n[>     ] \rDone     \n' "$last" >&2
  [ "$action" != leave ] || exit 0
}
echo $$ >> "${0%/*}/started"
while IFS= read -r line; do eval "page $line"; done
)";

class PageRunnerTest : public ::testing::Test {
 protected:
  PageRunnerTest() { std::ofstream(script()) << kStandIn; }

  fs::path script() const { return folder_.path() / "stand-in.sh"; }
  fs::path file(const std::string& name) const { return folder_.path() / name; }

  platform::ProcessRequest StandIn() const {
    platform::ProcessRequest request;
    request.program = "/bin/sh";
    request.arguments = {script().string(), "--read-args-from-stdin"};
    return request;
  }

  PageRun Page(PageRunner& runner, const std::string& action, const std::string& name,
               std::chrono::milliseconds timeout = 60s) {
    const std::optional<std::string> line = PageRunner::ArgumentLine({action, file(name).string()});
    EXPECT_TRUE(line.has_value());
    return runner.Run(line.value_or(""), timeout);
  }

  // Every converter the runners started was reaped once they are gone. Asked of each one's
  // own id: other tests' processes come and go, and ids are soon reused.
  void ExpectNoChildLeft() const {
    std::ifstream started(folder_.path() / "started");
    for (pid_t pid; started >> pid;) {
      errno = 0;
      EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << pid;
      EXPECT_EQ(errno, ECHILD) << pid;
    }
  }

  testsupport::ScratchFolder folder_;
};


TEST_F(PageRunnerTest, OneConverterAnswersPageAfterPageWithItsWarningsKept) {
  {
    PageRunner runner(StandIn());
    for (const std::string name : {"a.pdf", "b.pdf", "c.pdf"}) {
      const PageRun run = Page(runner, "answer", name);
      EXPECT_EQ(run.end, PageRun::End::kAnswered) << name;
      EXPECT_EQ(testsupport::ReadFileBytes(file(name)), "page " + file(name).string() + "\n");
      // Progress lines and the answer are dropped; what the converter warned of is kept.
      EXPECT_EQ(run.error.text, "Warning: a note on " + file(name).string() + "\n");
    }
    EXPECT_EQ(runner.starts(), 1u);
  }
  ExpectNoChildLeft();
}

TEST_F(PageRunnerTest, AFailedConverterCostsThePageInFlightOnly) {
  struct FailureCase {
    std::string action;
    PageRun::End end;
    platform::ProcessState state;
  };
  const FailureCase cases[] = {
      {"hang", PageRun::End::kTimedOut, platform::ProcessState::kStartFailed},
      {"die", PageRun::End::kEnded, platform::ProcessState::kSignalled},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.action);
    {
      PageRunner runner(StandIn());
      EXPECT_EQ(Page(runner, "answer", "before.pdf").end, PageRun::End::kAnswered);
      const PageRun failed = Page(runner, c.action, "lost.pdf", 1s);
      EXPECT_EQ(failed.end, c.end);
      if (c.end == PageRun::End::kEnded) {
        EXPECT_EQ(failed.state, c.state);
        EXPECT_EQ(failed.signal, SIGKILL);
      }
      // The next page goes to a fresh converter.
      EXPECT_EQ(Page(runner, "answer", "after.pdf").end, PageRun::End::kAnswered);
      EXPECT_TRUE(fs::exists(file("after.pdf")));
      EXPECT_EQ(runner.starts(), 2u);
    }
    ExpectNoChildLeft();
  }
}

TEST_F(PageRunnerTest, AConverterThatLeftBetweenPagesIsReplacedWithoutLosingAPage) {
  PageRunner runner(StandIn());
  EXPECT_EQ(Page(runner, "leave", "a.pdf").end, PageRun::End::kAnswered);
  // The converter may not have ended yet when the next page is handed over.
  for (const std::string name : {"b.pdf", "c.pdf"}) {
    const PageRun run = Page(runner, "answer", name);
    EXPECT_EQ(run.end, PageRun::End::kAnswered) << name;
    EXPECT_TRUE(fs::exists(file(name))) << name;
  }
  EXPECT_EQ(runner.starts(), 2u);
}

TEST_F(PageRunnerTest, AWornConverterIsEndedBetweenPages) {
  PageRunner byPages(StandIn(), {.pagesPerConverter = 2});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Page(byPages, "answer", std::to_string(i) + ".pdf").end, PageRun::End::kAnswered);
  EXPECT_EQ(byPages.starts(), 3u);
  // Every converter holds more than one byte.
  PageRunner byMemory(StandIn(), {.residentBytes = 1});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Page(byMemory, "answer", std::to_string(i) + ".pdf").end, PageRun::End::kAnswered);
  EXPECT_EQ(byMemory.starts(), 3u);
}

TEST_F(PageRunnerTest, ArgumentsReachTheConverterAsTheyAre) {
  PageRunner runner(StandIn());
  const std::vector<std::string> arguments = {"echo", "with space", "tab\there", "quote\"s'", "back\\slash",
                                              "$HOME;`x`|&<>*?[]{}~#!()", "ünïcödé 字", file("echo.txt").string()};
  const std::optional<std::string> line = PageRunner::ArgumentLine(arguments);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(runner.Run(*line, 60s).end, PageRun::End::kAnswered);
  std::string expected;
  for (std::size_t i = 1; i < arguments.size(); ++i) expected += arguments[i] + "\n";
  EXPECT_EQ(testsupport::ReadFileBytes(file("echo.txt")), expected);
  // What no line can carry.
  EXPECT_FALSE(PageRunner::ArgumentLine({"line\nend"}).has_value());
  EXPECT_FALSE(PageRunner::ArgumentLine({""}).has_value());
  EXPECT_FALSE(PageRunner::ArgumentLine({std::string(20001, 'a')}).has_value());
}

// Only a line that is "Done" answers the page: other lines that hold the word, or "Done"
// ended by a carriage return as progress is, leave the page in flight until the converter ends.
TEST_F(PageRunnerTest, OnlyADoneLineAnswersThePage) {
  const struct {
    const char* said;  // as printf's format
    const char* kept;
  } cases[] = {
      {"Done loading the page\\n", "Done loading the page\n"},
      {"Warning: Done\\n", "Warning: Done\n"},
      {"Doneness\\n", "Doneness\n"},
      {"Done\\r", "Done\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    PageRunner runner(StandIn());
    const std::optional<std::string> line = PageRunner::ArgumentLine({"says", c.said, file("a.pdf").string()});
    ASSERT_TRUE(line.has_value());
    const PageRun run = runner.Run(*line, 60s);
    EXPECT_EQ(run.end, PageRun::End::kEnded);
    EXPECT_EQ(run.state, platform::ProcessState::kExited);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.error.text, c.kept);
  }
  ExpectNoChildLeft();
}

TEST_F(PageRunnerTest, AConverterThatCannotStartSaysSo) {
  platform::ProcessRequest missing = StandIn();
  missing.program = file("no-such-converter");
  PageRunner runner(missing);
  const PageRun run = Page(runner, "answer", "a.pdf");
  EXPECT_EQ(run.end, PageRun::End::kNotStarted);
  EXPECT_EQ(run.state, platform::ProcessState::kNotFound);
}

}  // namespace
