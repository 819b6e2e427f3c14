#include "mail/helpers/work_folder.h"

#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/user_folders.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(WorkFolder, SameFolderEveryCallBelowThePrivateFolder) {
  testsupport::ScratchFolder scratch;
  testsupport::ScopedEnvironment environment;
  environment.Unset("XDG_RUNTIME_DIR");
  environment.Set("TMPDIR", scratch.path().string());
  std::error_code error;
  const fs::path privateFolder = platform::PrivateTempFolder(error);
  ASSERT_FALSE(privateFolder.empty()) << error.message();

  const fs::path first = GetWorkTempFolder();
  EXPECT_EQ(first, privateFolder / "Quillfen" / std::to_string(::getpid()) / "");
  EXPECT_EQ(first.native().back(), '/');
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_EQ(GetWorkTempFolder(), first);
}

TEST(WorkFolder, EmptyWhenThePrivateFolderIsRefused) {
  testsupport::ScratchFolder scratch;
  testsupport::ScopedEnvironment environment;
  environment.Unset("XDG_RUNTIME_DIR");
  environment.Set("TMPDIR", scratch.path().string());
  // A file where the private folder belongs: nothing usable, nothing created.
  const fs::path blocker = scratch.path() / ("kestrelvan-" + std::to_string(::geteuid()));
  { std::ofstream(blocker) << "x"; }
  EXPECT_TRUE(GetWorkTempFolder().empty());
  EXPECT_TRUE(fs::is_regular_file(blocker));
}

TEST(WorkFolder, ModuleFolderHoldsThisTest) {
  EXPECT_TRUE(fs::exists(GetModuleFolder() / "mail_helpers_tests"));
}

}  // namespace
