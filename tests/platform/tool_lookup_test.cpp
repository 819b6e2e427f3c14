/*
 * Checks how a tool is found by name: first in a tools folder below the program folder, then in
 * the program folder, then in each PATH entry in order, counting only executable regular files or
 * links to them. A fixture places candidate files in a scratch folder, and the tests also cover
 * refused names and PATH entries, an explicit override path, and the defaults taken from the
 * running program and the PATH variable.
 */
#include "platform/tool_lookup.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/user_folders.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

using testsupport::ScratchFolder;

// Google Test builds a new fixture, and so a new ScratchFolder, for every test.
class ToolLookup : public ::testing::Test {
 protected:
  // A file in a folder below the scratch folder; executable unless told otherwise.
  fs::path Place(const fs::path& folder, const std::string& name, bool executable = true) {
    const fs::path where = scratch_.path() / folder;
    fs::create_directories(where);
    const fs::path file = where / name;
    std::ofstream(file) << "#!/bin/sh\n";
    // owner_all gives the owner read, write and execute; the non-executable choice leaves out the
    // execute bit so lookup has to pass the file by.
    fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return file;
  }
  fs::path Folder(const fs::path& folder) { return scratch_.path() / folder; }

  ScratchFolder scratch_;
};

TEST_F(ToolLookup, ToolsFolderThenProgramFolderThenPathInOrder) {
  const fs::path program = Folder("program");
  const std::string path = Folder("bin1").string() + ":" + Folder("bin2").string();
  const ToolSearchPlaces places{program, path};

  // Each placement adds the tool at a place searched earlier, so every lookup must switch to the
  // newest file: bin2, then bin1 ahead of it in PATH, then the program folder, then its tools
  // folder.
  const fs::path inBin2 = Place("bin2", "tool");
  EXPECT_EQ(FindTool("tool", places), inBin2);
  const fs::path inBin1 = Place("bin1", "tool");
  EXPECT_EQ(FindTool("tool", places), inBin1);
  const fs::path inProgram = Place("program", "tool");
  EXPECT_EQ(FindTool("tool", places), inProgram);
  const fs::path inTools = Place("program/tools", "tool");
  EXPECT_EQ(FindTool("tool", places), inTools);
}

TEST_F(ToolLookup, OnlyRegularExecutableFilesCount) {
  const ToolSearchPlaces places{Folder("program"), Folder("bin").string()};
  // A folder named tool under tools and a non-executable tool in the program folder must both be
  // passed over, leaving the file in bin.
  fs::create_directories(Folder("program/tools/tool"));  // a folder of that name
  Place("program", "tool", /*executable=*/false);
  const fs::path found = Place("bin", "tool");
  fs::create_symlink(found, Folder("program/tools") / "linked");
  EXPECT_EQ(FindTool("tool", places), found);
  // The link is returned as the link path itself, not as the file it points to.
  EXPECT_EQ(FindTool("linked", places), Folder("program/tools") / "linked") << "a link to a program counts";
  EXPECT_EQ(FindTool("missing", places), fs::path());
}

TEST_F(ToolLookup, EmptyAndRelativePathEntriesAndNamesWithSlashesAreRefused) {
  Place("bin", "tool");
  Place("program/tools", "tool");
  const fs::path previous = fs::current_path();
  fs::current_path(scratch_.path());
  // The working folder is moved to the scratch folder so the relative entries bin and ./bin would
  // reach the placed tool if they were searched; with them and the empty entries skipped, nothing
  // is found.
  EXPECT_EQ(FindTool("tool", ToolSearchPlaces{{}, ":bin:./bin:"}), fs::path());
  // A name holding a slash is refused even though program/tools/tool exists, and an empty name is
  // refused too.
  EXPECT_EQ(FindTool("tools/tool", ToolSearchPlaces{Folder("program"), ""}), fs::path());
  EXPECT_EQ(FindTool("", ToolSearchPlaces{Folder("program"), ""}), fs::path());
  fs::current_path(previous);
}

TEST_F(ToolLookup, UsableOverrideWinsOtherwiseTheSearchRuns) {
  const ToolSearchPlaces places{Folder("program"), ""};
  const fs::path searched = Place("program", "tool");
  const fs::path chosen = Place("elsewhere", "my-tool");
  EXPECT_EQ(FindTool("tool", chosen, places), chosen);
  // A missing override path, a folder, and an empty path all fall back to the normal search.
  EXPECT_EQ(FindTool("tool", Folder("elsewhere/none"), places), searched);
  EXPECT_EQ(FindTool("tool", Folder("elsewhere"), places), searched) << "a folder is no override";
  EXPECT_EQ(FindTool("tool", fs::path(), places), searched);

  const fs::path previous = fs::current_path();
  fs::current_path(Folder("elsewhere"));
  // With the working folder at elsewhere, the bare name my-tool resolves to the placed file.
  EXPECT_EQ(FindTool("tool", "my-tool", places), chosen) << "a relative override is made absolute";
  fs::current_path(previous);
}

TEST_F(ToolLookup, ByDefaultThisProgramsFolderAndPath) {
  const std::string path = Folder("bin1").string() + ":" + Folder("bin2").string();
  testsupport::ScopedEnvironment environment;
  environment.Set("PATH", path);
  // ForThisProgram takes the running executable's folder and the current PATH, and FindTool given
  // only a name uses these, so the tool placed in bin2 is found.
  const ToolSearchPlaces places = ToolSearchPlaces::ForThisProgram();
  EXPECT_EQ(places.programFolder, ExecutableFolder());
  EXPECT_EQ(places.searchPath, path);
  const fs::path tool = Place("bin2", "tamblet-test-tool");
  EXPECT_EQ(FindTool("tamblet-test-tool"), tool);
}

}  // namespace
}  // namespace platform
