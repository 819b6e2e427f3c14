#include "platform/output_folder.h"

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"
#include "tests/support/small_tmpfs.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder holding the file "afile" and the folder "dir".
class OutputFolderTest : public ::testing::Test {
 protected:
  OutputFolderTest() {
    std::ofstream(root() / "afile") << "x";
    fs::create_directory(root() / "dir");
  }
  const fs::path& root() const { return scratch_.path(); }

 private:
  testsupport::ScratchFolder scratch_;
};

// The text names what could not be done with the folder asked for, and the part in the way.
TEST_F(OutputFolderTest, TheFileInTheWayIsNamedWhereverItStands) {
  const std::string r = root().string();
  const struct {
    const char* folder;
    std::string text;  // empty when the folder is made
  } cases[] = {
      {"afile", "Cannot write into " + r + "/afile: it is not a folder."},
      {"afile/", "Cannot write into " + r + "/afile: it is not a folder."},
      {"afile/sub", "Cannot create folder " + r + "/afile/sub: " + r + "/afile is not a folder."},
      {"afile/sub/deeper/", "Cannot create folder " + r + "/afile/sub/deeper: " + r + "/afile is not a folder."},
      {"dir", ""},
      {"dir/new/newer", ""},
      {"missing/new", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = root() / c.folder;
    EXPECT_EQ(platform::NotAFolderText(folder), c.text);
    const platform::FolderFault fault = platform::MakeFolder(folder);
    if (c.text.empty()) {
      EXPECT_FALSE(fault) << platform::FolderFaultText(fault);
      EXPECT_TRUE(fs::is_directory(folder));
    } else {
      EXPECT_EQ(platform::FolderFaultText(fault), c.text);
    }
  }
  // A fault made without the folder asked for names the part alone.
  EXPECT_EQ(platform::FolderFaultText({root() / "afile", std::make_error_code(std::errc::not_a_directory)}),
            "Cannot write into " + r + "/afile: it is not a folder.");
}

TEST_F(OutputFolderTest, ARefusedFolderIsNamedWithTheSystemsReason) {
  testsupport::SmallTmpfs readOnly(root() / "mount", 64 * 1024, true);
  if (!readOnly.mounted()) GTEST_SKIP() << "no read-only file system for the test: " << readOnly.reason();
  const platform::FolderFault fault = platform::MakeFolder(readOnly.path() / "out" / "Inbox");
  EXPECT_EQ(fault.part, readOnly.path() / "out");  // the first part that could not be made
  EXPECT_EQ(fault.cause, std::errc::read_only_file_system);
  EXPECT_EQ(platform::FolderFaultText(fault),
            "Cannot create folder " + (readOnly.path() / "out").string() + ": Read-only file system.");
  EXPECT_FALSE(platform::MakeFolder(readOnly.path()));  // a folder that is there needs no write
}

}  // namespace
