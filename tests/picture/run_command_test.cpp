// The outside converters' runner: a hanging tool and its children are killed at the limit
// or on cancel, and always reaped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "picture/run_command.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A tool that starts a child which would sleep for ever, notes the child's id and waits.
fs::path WriteHangingTool(const fs::path& folder) {
  // The script puts sleep in the background, writes its id to child.pid in the working folder and
  // waits for it. The tool therefore ends only when it is killed, and the sleep survives unless it
  // is killed as well.
  const fs::path tool = folder / "hang";
  std::ofstream(tool) << "#!/bin/sh\nsleep 1000 &\necho $! > child.pid\nwait\n";
  fs::permissions(tool, fs::perms::owner_all);
  return tool;
}

// Waits, generously, until the process is gone.
bool Gone(pid_t pid) {
  // Signal 0 only probes; a nonzero return means the id no longer names a process. The loop polls
  // every 20 ms for up to 60 s.
  for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
    if (::kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// The file may exist but still be empty while the script writes it, so it is reread until it holds
// a positive id. After 60 s the result is 0.
pid_t ChildOf(const fs::path& folder) {
  for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
    pid_t pid = 0;
    std::ifstream(folder / "child.pid") >> pid;
    if (pid > 0) return pid;
    std::this_thread::sleep_for(20ms);
  }
  return 0;
}

TEST(RunCommand, KillsAHangingToolWithItsChildrenAtTheLimitOrOnCancel) {
  // The test runs once to hit the time limit and once to cancel.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "time limit");
    testsupport::ScratchFolder scratch;
    const fs::path tool = WriteHangingTool(scratch.path());
    std::atomic<bool> stop{false};
    std::thread canceller;
    if (cancel) {
      // stop is set only once the child's id appears, so the cancel reaches a tool that has
      // already started its child.
      canceller = std::thread([&] {
        ChildOf(scratch.path());
        stop = true;
      });
    }
    const platform::ProcessResult result =
        picture::RunCommand(tool, {}, scratch.path(), &stop, cancel ? std::chrono::milliseconds(600000) : 500ms);
    if (canceller.joinable()) canceller.join();
    EXPECT_EQ(result.timedOut, !cancel);
    EXPECT_EQ(result.cancelled, cancel);
    EXPECT_EQ(result.state, platform::ProcessState::kSignalled);
    const pid_t child = ChildOf(scratch.path());
    ASSERT_GT(child, 0);
    // The background sleep must be gone too, not just the script that started it.
    EXPECT_TRUE(Gone(child));
    EXPECT_FALSE(picture::DescribeToolFailure(picture::kWebpDecoder, result).empty());
  }
}

TEST(RunCommand, PassesArgumentsAsTheyStandWithoutAShell) {
  testsupport::ScratchFolder scratch;
  const fs::path tool = scratch.path() / "echo-args";
  // Each argument the tool receives is written on its own line to args.txt.
  std::ofstream(tool) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n";
  fs::permissions(tool, fs::perms::owner_all);
  const platform::ProcessResult result =
      picture::RunCommand(tool, {"a b", "$(touch pwned)", "'\"", ";"}, scratch.path());
  EXPECT_TRUE(result.Succeeded());
  std::ifstream in(scratch.path() / "args.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "a b\n$(touch pwned)\n'\"\n;\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "pwned"));

  // The path names no file, so the process must report that it never started.
  const platform::ProcessResult missing = picture::RunCommand(scratch.path() / "none", {}, scratch.path());
  EXPECT_FALSE(missing.Started());
}

}  // namespace
