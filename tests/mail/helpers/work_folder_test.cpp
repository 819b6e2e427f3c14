/*
 * Checks the per-process work folder. It sits under the private temporary folder, inside a
 * fixed-name folder and then a folder named by the process id and its start time. It is created
 * once and returned unchanged on later calls, and subfolders are made beneath it. A failure yields
 * an empty path and a fault whose text names the cause. The cleanup test removes folders left by
 * ended processes and keeps those of running processes, non-numeric names and symbolic links.
 */
#include "mail/helpers/work_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/process_liveness.h"
#include "platform/user_folders.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_tmpfs.h"

namespace {
namespace fs = std::filesystem;

TEST(WorkFolder, SameFolderEveryCallBelowThePrivateFolder) {
  testsupport::ScratchFolder scratch;
  testsupport::ScopedEnvironment environment;
  // With XDG_RUNTIME_DIR unset, the private folder is sought under TMPDIR, which points into the
  // scratch folder.
  environment.Unset("XDG_RUNTIME_DIR");
  environment.Set("TMPDIR", scratch.path().string());
  std::error_code error;
  const fs::path privateFolder = platform::PrivateTempFolder(error);
  ASSERT_FALSE(privateFolder.empty()) << error.message();

  platform::FolderFault fault;
  const fs::path first = GetWorkTempFolder(fault);
  EXPECT_FALSE(fault);
  // Pairing the pid with the process start time gives a later process that reuses the pid a
  // different folder.
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(platform::ProcessStartTime(::getpid()));
  EXPECT_EQ(first, privateFolder / "Quillfen" / tag / "");
  // The empty last component leaves a trailing separator, which this checks at the byte level.
  EXPECT_EQ(first.native().back(), '/');
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_EQ(GetWorkTempFolder(fault), first);
  EXPECT_EQ(MakeWorkFolder(fs::path("a") / "b", fault), first / "a" / "b");
  EXPECT_FALSE(fault);
  EXPECT_TRUE(fs::is_directory(first / "a" / "b"));
}

TEST(WorkFolder, EmptyWhenThePrivateFolderIsRefused) {
  testsupport::ScratchFolder scratch;
  testsupport::ScopedEnvironment environment;
  environment.Unset("XDG_RUNTIME_DIR");
  environment.Set("TMPDIR", scratch.path().string());
  // A file where the private folder belongs: nothing usable, nothing created.
  const fs::path blocker = scratch.path() / ("kestrelvan-" + std::to_string(::geteuid()));
  { std::ofstream(blocker) << "x"; }
  // Both calls report the same fault text, so MakeWorkFolder fails at the same blocked private
  // folder and creates nothing else.
  platform::FolderFault fault;
  EXPECT_TRUE(GetWorkTempFolder(fault).empty());
  EXPECT_EQ(platform::FolderFaultText(fault), "Cannot write into " + blocker.string() + ": it is not a folder.");
  EXPECT_TRUE(MakeWorkFolder("a", fault).empty());
  EXPECT_EQ(platform::FolderFaultText(fault), "Cannot write into " + blocker.string() + ": it is not a folder.");
  // The blocking file is left in place, not replaced by a folder.
  EXPECT_TRUE(fs::is_regular_file(blocker));
}

// A work folder that cannot be made is named with the system's reason.
TEST(WorkFolder, AFolderThatCannotBeMadeNamesItsCause) {
  testsupport::ScratchFolder scratch;
  testsupport::ScopedEnvironment environment;
  // A 64 KiB tmpfs mounted read-only; when mounting fails the test is skipped with the reason.
  testsupport::SmallTmpfs readOnly(scratch.path() / "read-only", 64 * 1024, true);
  if (!readOnly.mounted()) GTEST_SKIP() << "no read-only file system: " << readOnly.reason();
  environment.Set("XDG_RUNTIME_DIR", readOnly.path().string());
  platform::FolderFault fault;
  // Creating the fixed-name folder under the read-only runtime folder fails, and the fault text
  // ends with the system's message for that error.
  EXPECT_TRUE(MakeWorkFolder("job", fault).empty());
  EXPECT_EQ(platform::FolderFaultText(fault),
            "Cannot create folder " + (readOnly.path() / "kestrelvan").string() + ": Read-only file system.");
}

// A process id that no process has: a child that has ended and been reaped.
pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(WorkFolder, WorkFoldersOfEndedProcessesGoOthersStay) {
  testsupport::ScratchRuntimeFolder runtime;
  platform::FolderFault fault;
  const fs::path own = GetWorkTempFolder(fault);
  ASSERT_FALSE(own.empty());
  // The own folder ends in a separator, so the first parent_path only strips that and the second
  // one reaches the folder that holds one folder per process.
  const fs::path root = own.parent_path().parent_path();
  const fs::path ended = root / std::to_string(EndedProcessId());
  fs::create_directories(ended / "job_1" / "assets");
  std::ofstream(ended / "job_1" / "page.html") << "x";
  const fs::path outside = runtime.path() / "outside";
  fs::create_directories(outside);
  // A link out of the ended folder: removing the folder must delete the link and not its target,
  // which the last check confirms.
  fs::create_symlink(outside, ended / "job_1" / "link");
  // The parent process outlives the test, so a folder named by its bare pid must stay.
  const fs::path running = root / std::to_string(::getppid());
  // A killed run's folder whose process id a process started later took.
  const fs::path idTaken =
      root / (std::to_string(::getppid()) + "-" + std::to_string(platform::ProcessStartTime(::getppid()) + 1));
  fs::create_directories(idTaken / "job_1");
  const fs::path notAProcess = root / "12ab";
  const fs::path linkNamedByAnEndedProcess = root / std::to_string(EndedProcessId());
  fs::create_directories(running);
  fs::create_directories(notAProcess);
  fs::create_directory_symlink(outside, linkNamedByAnEndedProcess);

  // Only the ended process's folder and the one whose start time does not match the live process
  // are counted as removed.
  EXPECT_EQ(RemoveWorkFoldersOfEndedProcesses(), 2u);
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(idTaken));
  EXPECT_TRUE(fs::is_directory(own));
  EXPECT_TRUE(fs::is_directory(running));
  EXPECT_TRUE(fs::is_directory(notAProcess));
  EXPECT_TRUE(fs::is_symlink(linkNamedByAnEndedProcess));
  EXPECT_TRUE(fs::is_directory(outside));
}

TEST(WorkFolder, ModuleFolderHoldsThisTest) {
  // Passes only when a file named mail_helpers_tests lies in the module folder.
  EXPECT_TRUE(fs::exists(GetModuleFolder() / "mail_helpers_tests"));
}

}  // namespace
