// Whether a process runs, a zombie's ended run included, and the removal of what ended
// processes left: work folders and aside files.
#include "platform/process_liveness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>

#include "platform/aside_file.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

// Maps a test folder name to the owner that RemoveFoldersOfEndedProcesses checks. "w-123-456"
// gives the owner parsed from "123-456". Any name without the "w-" prefix gives a default owner,
// and the tests below expect such a folder to stay.
platform::ProcessOwner OwnerOfTestFolder(std::string_view name) {
  return name.starts_with("w-") ? platform::OwnerOfTag(name.substr(2)) : platform::ProcessOwner{};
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
  // WNOWAIT reports the child's end but leaves it unreaped, so the next check sees a zombie. The
  // waitpid after it then reaps the child for the last check.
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
  // There are three owners: a zombie, this test's parent (still running) and this process itself.
  // Each gets a folder named by its pid alone and an aside file carrying the same pid.
  for (const std::string& id : {zombieId, runningId, std::to_string(::getpid())}) {
    fs::create_directories(scratch.path() / ("w-" + id) / "inner");
    std::ofstream(scratch.path() / (".out.pst.tmp-" + id + "-0")) << "partial";
  }
  fs::create_directories(scratch.path() / "other");

  // Exactly one folder and one aside file go, both the zombie's. The folder "other" has no owner
  // and must stay.
  EXPECT_EQ(platform::RemoveFoldersOfEndedProcesses(scratch.path(), OwnerOfTestFolder), 1u);
  EXPECT_EQ(platform::RemoveStaleAsideFiles(scratch.path()), 1);
  EXPECT_FALSE(fs::exists(scratch.path() / ("w-" + zombieId)));
  EXPECT_FALSE(fs::exists(scratch.path() / (".out.pst.tmp-" + zombieId + "-0")));
  EXPECT_TRUE(fs::exists(scratch.path() / ("w-" + runningId) / "inner"));
  EXPECT_TRUE(fs::exists(scratch.path() / (".out.pst.tmp-" + runningId + "-0")));
  EXPECT_TRUE(fs::exists(scratch.path() / ("w-" + std::to_string(::getpid()))));
  EXPECT_TRUE(fs::exists(scratch.path() / "other"));
}

TEST(ProcessLiveness, TagsNameTheProcessIdAndStartTime) {
  const std::uint64_t started = platform::ProcessStartTime(::getpid());
  ASSERT_GT(started, 0u);
  // A process cannot start before its parent, so the parent's start time is a lower bound for this
  // one.
  EXPECT_GE(started, platform::ProcessStartTime(::getppid()));
  EXPECT_EQ(platform::OwnProcessTag(), std::to_string(::getpid()) + "-" + std::to_string(started));
  // Only "pid-start" and a bare "pid" parse. A missing part, letters, a third part, a sign, or a
  // zero pid or start time each give the default owner.
  const std::pair<const char*, platform::ProcessOwner> tags[] = {
      {"123-456", {123, 456}}, {"123", {123, 0}}, {"123-", {}},    {"-5", {}},     {"12ab", {}},
      {"123-45-6", {}},        {"0", {}},         {"123-0", {}},   {"123-+4", {}}, {"", {}},
  };
  for (const auto& [tag, owner] : tags) {
    const platform::ProcessOwner read = platform::OwnerOfTag(tag);
    EXPECT_TRUE(read.pid == owner.pid && read.startTime == owner.startTime) << tag;
  }
}

// A process that took the id of a killed run does not keep that run's folder: the folder
// names its owner's start time too. Names with the id alone go by the id, as before.
TEST(ProcessLiveness, AFolderWhoseProcessIdAnotherProcessTookGoes) {
  testsupport::ScratchFolder scratch;
  const std::string running = std::to_string(::getppid());
  const std::uint64_t started = platform::ProcessStartTime(::getppid());
  ASSERT_GT(started, 0u);
  // This is the parent's pid with a later start time, standing for a process that ended and whose
  // pid was taken over. Only this folder should go.
  const std::string reused = "w-" + running + "-" + std::to_string(started + 1);
  const std::string owned = "w-" + running + "-" + std::to_string(started);
  const std::string idAlone = "w-" + running;
  const std::string own = "w-" + platform::OwnProcessTag();
  for (const std::string& name : {reused, owned, idAlone, own}) fs::create_directories(scratch.path() / name / "inner");

  EXPECT_EQ(platform::RemoveFoldersOfEndedProcesses(scratch.path(), OwnerOfTestFolder), 1u);
  EXPECT_FALSE(fs::exists(scratch.path() / reused));
  for (const std::string& name : {owned, idAlone, own}) EXPECT_TRUE(fs::exists(scratch.path() / name / "inner")) << name;
}

}  // namespace
