/*
 * Checks the crash dump file helpers against a scratch folder: listing, newest lookup and deletion
 * of dump files, the time-stamped name of a new dump, numbered names within one second, and
 * failure on an unusable folder. The fixture points the dump folder at the scratch folder in SetUp
 * and clears the override in TearDown, so each test sees only the files it made itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/limits.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "services/crash_dump_files.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class CrashDumpFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { services::OverrideCrashDumpFolder(scratch_.path()); }
  void TearDown() override { services::OverrideCrashDumpFolder({}); }

  // Writes a small file and moves its modification time back by age, so files made in any order
  // still get a known age.
  fs::path AddFile(const std::string& name, std::chrono::hours age) {
    const fs::path file = scratch_.path() / name;
    std::ofstream(file) << "MDMP";
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
    return file;
  }

  testsupport::ScratchFolder scratch_;
};

TEST_F(CrashDumpFilesTest, ListsDumpFilesNewestFirstAndDeletesOnlyThem) {
  const fs::path oldest = AddFile("crash-20240101-101010.dmp", std::chrono::hours(48));
  const fs::path newest = AddFile("crash-20240103-101010-2.dmp", std::chrono::hours(1));
  const fs::path middle = AddFile("crash-20240102-101010.dmp", std::chrono::hours(24));
  // This file is the newest of all but is not a .dmp file, and the next one is a directory with a
  // .dmp name; neither may be listed or deleted.
  const fs::path other = AddFile("crash-20240104-101010.txt", std::chrono::hours(0));
  const fs::path folderLikeDump = scratch_.path() / "crash-folder.dmp";
  fs::create_directory(folderLikeDump);

  // Only the three regular .dmp files appear, newest first.
  EXPECT_THAT(ListCrashDumps(), ElementsAre(newest, middle, oldest));
  EXPECT_EQ(NewestCrashDump(), newest);
  EXPECT_TRUE(HasCrashDump());

  DeleteCrashDumps();
  EXPECT_TRUE(ListCrashDumps().empty());
  EXPECT_FALSE(HasCrashDump());
  EXPECT_EQ(NewestCrashDump(), fs::path());
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::is_directory(folderLikeDump));
}

TEST_F(CrashDumpFilesTest, MissingFolderHasNoDumps) {
  services::OverrideCrashDumpFolder(scratch_.path() / "missing");
  EXPECT_TRUE(ListCrashDumps().empty());
  EXPECT_FALSE(HasCrashDump());
  // Deleting in a folder that does not exist must simply return.
  DeleteCrashDumps();
}

TEST_F(CrashDumpFilesTest, DumpPathIsNamedAfterTheLocalTime) {
  EXPECT_EQ(GetCrashDumpFolder(), scratch_.path());
  const fs::path path = MakeCrashDumpPath();
  EXPECT_EQ(path.parent_path(), scratch_.path());
  EXPECT_THAT(path.filename().string(), ::testing::MatchesRegex("crash-20[0-9]{6}-[0-9]{6}\\.dmp"));
}

// Creates dumps until two fall into the same second; returns their names.
std::pair<std::string, std::string> TwoDumpNamesInOneSecond() {
  // Deleting first keeps earlier files from pushing the new names to higher numbers; the loop
  // retries whenever the two calls fall in different seconds.
  for (;;) {
    DeleteCrashDumps();
    char first[PATH_MAX], second[PATH_MAX];
    const int a = services::CreateCrashDumpFile(first, sizeof first);
    const int b = services::CreateCrashDumpFile(second, sizeof second);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    close(a);
    close(b);
    const std::string firstName = fs::path(first).filename();
    const std::string secondName = fs::path(second).filename();
    // The first 21 characters are the name up to its seconds, as in crash-20240103-101010.
    if (firstName.substr(0, 21) == secondName.substr(0, 21)) return {firstName, secondName};
  }
}

TEST_F(CrashDumpFilesTest, DumpsInTheSameSecondGetNumberedNamesThatStillList) {
  const auto [first, second] = TwoDumpNamesInOneSecond();
  EXPECT_THAT(first, ::testing::MatchesRegex("crash-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.dmp"));
  // The second file made in that second gets the -2 suffix before .dmp.
  EXPECT_EQ(second, first.substr(0, 21) + "-2.dmp") << first;
  EXPECT_GE(ListCrashDumps().size(), 2u);
}

TEST_F(CrashDumpFilesTest, NoDumpFileWithoutAUsableFolder) {
  const fs::path notAFolder = scratch_.path() / "file";
  std::ofstream(notAFolder) << "x";
  services::OverrideCrashDumpFolder(notAFolder);
  char path[PATH_MAX];
  EXPECT_EQ(services::CreateCrashDumpFile(path, sizeof path), -1);
  // A folder name of PATH_MAX characters leaves no room for a full path in a PATH_MAX buffer, so
  // creation fails here too.
  services::OverrideCrashDumpFolder(std::string(PATH_MAX, 'a'));
  EXPECT_EQ(services::CreateCrashDumpFile(path, sizeof path), -1);
}

}  // namespace
