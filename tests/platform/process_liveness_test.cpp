// Whether a process runs, a zombie's ended run included, and the removal of what ended
// processes left: work folders and aside files.
#include "platform/process_liveness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/aside_file.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

pid_t OwnerOfTestFolder(std::string_view name) {
  if (!name.starts_with("w-")) return 0;
  name.remove_prefix(2);
  pid_t pid = 0;
  for (const char c : name) pid = pid * 10 + (c - '0');
  return pid;
}

TEST(ProcessLiveness, RunningProcessesRunZombiesAndReapedOnesDoNot) {
  const pid_t sleeper = ::fork();
  if (sleeper == 0) {
    ::pause();
    ::_exit(0);
  }
  EXPECT_TRUE(platform::ProcessRuns(::getpid()));
  EXPECT_TRUE(platform::ProcessRuns(1));  // another user's process, or one we may not signal
  EXPECT_TRUE(platform::ProcessRuns(sleeper));
  ::kill(sleeper, SIGKILL);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(sleeper), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(platform::ProcessRuns(sleeper)) << "a zombie counts as running";
  ::waitpid(sleeper, nullptr, 0);
  EXPECT_FALSE(platform::ProcessRuns(sleeper));
}

TEST(ProcessLiveness, WhatAZombieLeftGoesAndWhatRunningProcessesHoldStays) {
  testsupport::ScratchFolder scratch;
  const testsupport::ZombieChild zombie;
  const std::string zombieId = std::to_string(zombie.pid());
  const std::string runningId = std::to_string(::getppid());
  for (const std::string& id : {zombieId, runningId, std::to_string(::getpid())}) {
    fs::create_directories(scratch.path() / ("w-" + id) / "inner");
    std::ofstream(scratch.path() / (".out.pst.tmp-" + id + "-0")) << "partial";
  }
  fs::create_directories(scratch.path() / "other");

  EXPECT_EQ(platform::RemoveFoldersOfEndedProcesses(scratch.path(), OwnerOfTestFolder), 1u);
  EXPECT_EQ(platform::RemoveStaleAsideFiles(scratch.path()), 1);
  EXPECT_FALSE(fs::exists(scratch.path() / ("w-" + zombieId)));
  EXPECT_FALSE(fs::exists(scratch.path() / (".out.pst.tmp-" + zombieId + "-0")));
  EXPECT_TRUE(fs::exists(scratch.path() / ("w-" + runningId) / "inner"));
  EXPECT_TRUE(fs::exists(scratch.path() / (".out.pst.tmp-" + runningId + "-0")));
  EXPECT_TRUE(fs::exists(scratch.path() / ("w-" + std::to_string(::getpid()))));
  EXPECT_TRUE(fs::exists(scratch.path() / "other"));
}

}  // namespace
