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

TEST_F(OutputFolderTest, TheFileInTheWayIsNamedWhereverItStands) {
  const struct {
    const char* folder;
    const char* notAFolder;  // the part named, or empty
  } cases[] = {
      {"afile", "afile"}, {"afile/sub", "afile"}, {"afile/sub/deeper/", "afile"}, {"dir", ""},
      {"dir/new/newer", ""}, {"missing/new", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = root() / c.folder;
    const std::string named = *c.notAFolder ? (root() / c.notAFolder).string() + " is not a folder." : "";
    EXPECT_EQ(platform::NotAFolderText(folder), named);
    const platform::FolderFault fault = platform::MakeFolder(folder);
    if (named.empty()) {
      EXPECT_FALSE(fault) << platform::FolderFaultText(fault);
      EXPECT_TRUE(fs::is_directory(folder));
    } else {
      EXPECT_EQ(platform::FolderFaultText(fault), named);
    }
  }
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
