/*
 * Checks that the help page is expected at help/index.html and that OpenHelpFile runs a given
 * opener with the help path as its only argument. The opener is a small shell script that writes
 * its argument count and its first argument to a file, which the test then reads back.
 */
#include "shell/app/help_file.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(HelpFile, LiesBesideTheExecutableAndOpensThroughTheOpenerWithItsPathAsOneArgument) {
  EXPECT_EQ(HelpFilePath().filename(), "index.html");
  EXPECT_EQ(HelpFilePath().parent_path().filename(), "help");

  testsupport::ScratchFolder scratch;
  const fs::path opener = scratch.path() / "opener";
  const fs::path record = scratch.path() / "opened";
  // The script writes "$#|$1", so "1|path" proves that a single argument arrived. The space in
  // "help folder" shows the path was not split.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  const fs::path help = scratch.path() / "help folder" / "Tamblet.chm";

  EXPECT_TRUE(OpenHelpFile(help, opener));
  std::stringstream opened;
  opened << std::ifstream(record).rdbuf();
  EXPECT_EQ(opened.str(), "1|" + help.string());

  // If the opener cannot be run, the call returns false and shows nothing to the user.
  EXPECT_FALSE(OpenHelpFile(help, scratch.path() / "no-such-opener"));  // silent failure
}

}  // namespace
