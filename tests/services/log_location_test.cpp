/*
 * Tests ChooseLogPath, which decides where kestrelvan.log goes. It uses the executable's folder
 * when the log there opens for appending and its full path stays under 260 UTF-16 units. Otherwise
 * it uses a "Kestrelvan/<application name>" folder under the roaming folder, created as needed but
 * never probed. ExeBaseNameOf is checked separately. Each test starts with an empty program folder
 * and a roaming path that does not exist yet.
 */
#include "services/log_location.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/support/scratch_folder.h"

namespace services {
namespace {
namespace fs = std::filesystem;
using testsupport::ScratchFolder;

class LogLocationTest : public ::testing::Test {
 protected:
  LogLocationTest() { fs::create_directory(program_); }

  ScratchFolder scratch_;
  const fs::path program_ = scratch_.path() / "program";
  const fs::path exe_ = program_ / "tamblet";
  const fs::path roaming_ = scratch_.path() / "roaming";
};

TEST_F(LogLocationTest, WritableProgramFolderIsUsedAndTheProbeLeavesAnEmptyFile) {
  const fs::path log = ChooseLogPath(exe_, roaming_, "tamblet");
  EXPECT_EQ(log, program_ / "kestrelvan.log");
  ASSERT_TRUE(fs::is_regular_file(log));
  EXPECT_EQ(fs::file_size(log), 0u);
  EXPECT_FALSE(fs::exists(roaming_ / "Kestrelvan"));
}

TEST_F(LogLocationTest, FreshHomeWithoutRoamingFolderGetsEveryFolderTheLogNeeds) {
  // A folder with the log's name blocks the log in the program folder and forces the fallback.
  fs::create_directory(program_ / "kestrelvan.log");
  const fs::path freshRoaming = scratch_.path() / "home" / ".local" / "share";  // none exists
  const fs::path log = ChooseLogPath(exe_, freshRoaming, "tamblet");
  // The three missing levels of the home path and the two folders below them must all be created.
  EXPECT_EQ(log, freshRoaming / "Kestrelvan" / "tamblet" / "kestrelvan.log");
  EXPECT_TRUE(fs::is_directory(log.parent_path()));
}

TEST_F(LogLocationTest, UnusableProgramFolderFallsBackToRoamingAndCreatesBothFolders) {
  fs::create_directory(program_ / "kestrelvan.log");  // cannot be opened for appending
  fs::create_directory(roaming_);
  const fs::path log = ChooseLogPath(exe_, roaming_, "tamblet");
  EXPECT_EQ(log, roaming_ / "Kestrelvan" / "tamblet" / "kestrelvan.log");
  EXPECT_TRUE(fs::is_directory(roaming_ / "Kestrelvan" / "tamblet"));
  EXPECT_FALSE(fs::exists(log));  // the fallback is not probed
}

TEST_F(LogLocationTest, FallbackWithoutApplicationNameUsesProduct) {
  fs::create_directory(roaming_);
  // An empty application name puts the log under "Product". An exe path of just "tamblet" has no
  // folder part and also ends in the fallback.
  EXPECT_EQ(ChooseLogPath(program_ / "missing" / "tamblet", roaming_, ""),
            roaming_ / "Kestrelvan" / "Product" / "kestrelvan.log");
  EXPECT_EQ(ChooseLogPath("tamblet", roaming_, "x"), roaming_ / "Kestrelvan" / "x" / "kestrelvan.log");
}

TEST_F(LogLocationTest, NoUsableFolderGivesNoPath) {
  fs::create_directory(program_ / "kestrelvan.log");
  // With the program folder blocked and an empty roaming path there is nowhere to fall back to, so
  // the result is an empty path.
  EXPECT_TRUE(ChooseLogPath(exe_, fs::path(), "tamblet").empty());
  EXPECT_TRUE(ChooseLogPath(fs::path(), fs::path(), "tamblet").empty());
}

// A program folder whose log path is exactly `units` UTF-16 units long, counted by
// characters: the first component is made of two-byte characters.
fs::path ProgramFolderForLogPathOf(const fs::path& base, std::size_t units) {
  // Each "\xC3\xA9" is two UTF-8 bytes but one UTF-16 unit, so the 100 of them count as 100 units
  // in the sum below.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xC3\xA9";
  // These are the units used before the padding: the base, a separator, the 100 characters, a
  // separator, and 15 for "/kestrelvan.log". The run of 'a's fills the rest. For example, a
  // 40-unit base and a target of 259 give 40+1+100+1+15 = 157 units, so 102 'a's.
  const std::size_t fixed = platform::Utf16UnitCount(base.native()) + 1 + 100 + 1 +
                            std::string("/kestrelvan.log").size();
  fs::path folder = base / wide / std::string(units - fixed, 'a');
  fs::create_directories(folder);
  return folder;
}

TEST_F(LogLocationTest, ProgramFolderOnlyWhileTheLogPathStaysBelow260Units) {
  const fs::path fits = ProgramFolderForLogPathOf(scratch_.path() / "p259", 259);
  ASSERT_EQ(platform::Utf16UnitCount((fits / "kestrelvan.log").native()), 259u);
  EXPECT_EQ(ChooseLogPath(fits / "tamblet", roaming_, "tamblet"), fits / "kestrelvan.log");

  // One more unit than the accepted 259 sends the log to the roaming folder, and no probe file is
  // left in the folder whose path is too long.
  const fs::path tooLong = ProgramFolderForLogPathOf(scratch_.path() / "p260", 260);
  ASSERT_EQ(platform::Utf16UnitCount((tooLong / "kestrelvan.log").native()), 260u);
  EXPECT_EQ(ChooseLogPath(tooLong / "tamblet", roaming_, "tamblet"),
            roaming_ / "Kestrelvan" / "tamblet" / "kestrelvan.log");
  EXPECT_FALSE(fs::exists(tooLong / "kestrelvan.log"));
}

TEST_F(LogLocationTest, LongFallbackPathIsNeverCut) {
  // Both components are 200 characters, so the fallback path runs well past 260 units and is still
  // expected back whole.
  const fs::path deepRoaming = scratch_.path() / std::string(200, 'r') / std::string(200, 's');
  fs::create_directories(deepRoaming);
  const fs::path log = ChooseLogPath("tamblet", deepRoaming, "tamblet");
  EXPECT_EQ(log, deepRoaming / "Kestrelvan" / "tamblet" / "kestrelvan.log");
}

TEST(ExeBaseName, DropsFolderAndLastExtension) {
  // Only the last extension is dropped. A name that is all extension, such as ".exe", stays whole,
  // a dot in a folder name is ignored, and an empty path gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"/Apps/My.Tool.exe", "My.Tool"}, {"/opt/x/.exe", ".exe"}, {"/usr/bin/tamblet", "tamblet"},
      {"tamblet.bin", "tamblet"},       {"/a.b/c", "c"},         {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(ExeBaseNameOf(path), name) << path;
}

}  // namespace
}  // namespace services
