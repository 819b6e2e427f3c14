/*
 * Checks the user folder helpers: the running executable's path, the XDG data and state folders
 * with their HOME fallbacks, EnsurePrivateFolder, which accepts or creates only a real directory
 * owned by the user with mode 0700, and PrivateTempFolder, which prefers XDG_RUNTIME_DIR and
 * otherwise uses TMPDIR with the user id in the folder name.
 */
#include "platform/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

using testsupport::ScopedEnvironment;
using testsupport::ScratchFolder;

TEST(UserFolders, ExecutableIsThisTest) {
  // This holds only while the test binary is named platform_tests.
  EXPECT_EQ(ExecutablePath().filename(), "platform_tests");
  EXPECT_EQ(ExecutableFolder(), ExecutablePath().parent_path());
}

TEST(UserFolders, XdgVariablesWinAndRelativeOnesAreIgnored) {
  ScopedEnvironment environment;
  environment.Set("XDG_DATA_HOME", "/data/home");
  environment.Set("XDG_STATE_HOME", "relative/state");
  environment.Set("HOME", "/home/someone");
  EXPECT_EQ(RoamingDataFolder(), "/data/home");
  // The relative XDG_STATE_HOME is ignored, so the state folder falls back to HOME/.local/state,
  // while the absolute XDG_DATA_HOME is used as given.
  EXPECT_EQ(LocalDataFolder(), "/home/someone/.local/state");
  environment.Unset("XDG_DATA_HOME");
  environment.Unset("XDG_STATE_HOME");
  EXPECT_EQ(RoamingDataFolder(), "/home/someone/.local/share");
}

TEST(PrivateFolder, CreatedWithMode0700) {
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "private";
  std::error_code error;
  ASSERT_TRUE(EnsurePrivateFolder(folder, error)) << error.message();
  struct stat info{};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // Only the permission bits are compared; the file-type bits of st_mode are masked off.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Calling again on the folder it just made must succeed and leave it as it is.
  EXPECT_TRUE(EnsurePrivateFolder(folder, error)) << "an existing private folder is fine";
}

TEST(PrivateFolder, RefusesSymlinkFileOpenModeAndForeignOwner) {
  ScratchFolder scratch;
  std::error_code error;

  const fs::path target = scratch.path() / "target";
  fs::create_directory(target);
  fs::permissions(target, fs::perms::owner_all);
  fs::create_directory_symlink(target, scratch.path() / "link");
  // The link points at a folder that would pass on its own, so the refusal comes from the link
  // itself.
  EXPECT_FALSE(EnsurePrivateFolder(scratch.path() / "link", error));

  std::ofstream(scratch.path() / "file") << "x";
  EXPECT_FALSE(EnsurePrivateFolder(scratch.path() / "file", error));

  const fs::path open = scratch.path() / "open";
  fs::create_directory(open);
  // perms::all gives group and others full access, which must be refused.
  fs::permissions(open, fs::perms::all);
  EXPECT_FALSE(EnsurePrivateFolder(open, error));

  const fs::path foreign = scratch.path() / "foreign";
  fs::create_directory(foreign);
  fs::permissions(foreign, fs::perms::owner_all);
  // The skip comes after the other checks, so those still run without root.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(EnsurePrivateFolder(foreign, error));
  EXPECT_EQ(error, std::errc::permission_denied);
}

TEST(PrivateFolder, FollowsRuntimeDirThenTmpdir) {
  ScratchFolder scratch;
  std::error_code error;
  ScopedEnvironment environment;
  environment.Set("XDG_RUNTIME_DIR", scratch.path());
  EXPECT_EQ(PrivateTempFolder(error), scratch.path() / "kestrelvan");
  environment.Unset("XDG_RUNTIME_DIR");
  environment.Set("TMPDIR", scratch.path());
  // Under TMPDIR the folder name carries a hyphen and the effective user id, while under
  // XDG_RUNTIME_DIR it has none.
  EXPECT_EQ(PrivateTempFolder(error),
            scratch.path() / ("kestrelvan-" + std::to_string(::geteuid())));
}

}  // namespace
}  // namespace platform
