// Files and folders of an export: free names, renaming without a limit, overwriting, the
// report, and links already planted in the destination, which are never followed.
#include "mail/export/export_destination.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Result = ExportDestination::WriteResult;

// Each test gets a scratch folder: its "dest" subfolder is the export root, and its "outside"
// subfolder lies beyond the root as a target for links.
class ExportDestinationTest : public ::testing::Test {
 protected:
  const fs::path& Root() const { return root_; }
  // Writes bytes in binary mode, replacing any content, so a test can take a name before the
  // destination writes there.
  void Touch(const fs::path& path, const std::string& bytes = "old") const {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Every write gives the content "new"; the path the destination chose lands in path_, and later
  // checks read it even when the write fails.
  Result Write(ExportDestination& destination, const std::string& name, bool overwrite,
               const fs::path& relative = {}) {
    return destination.WriteFile(relative, name, overwrite, "new", path_);
  }

  testsupport::ScratchFolder scratch_;
  // The fixture never creates root_; tests that write before creating it rely on the destination
  // making the root.
  const fs::path root_ = scratch_.path() / "dest";
  const fs::path outside_ = scratch_.path() / "outside";
  fs::path path_;
};

TEST_F(ExportDestinationTest, FreeNamesAreKeptAndTakenOnesRenamedWithoutOverwriting) {
  ExportDestination destination(Root());
  EXPECT_EQ(Write(destination, "a.pdf", false), Result::kWritten);
  EXPECT_EQ(path_, Root() / "a.pdf");
  Touch(Root() / "a_1.pdf");
  fs::create_directory(Root() / "a_2.pdf");  // a folder takes the name too
  EXPECT_EQ(Write(destination, "a.pdf", false), Result::kRenamed);
  // a_1.pdf is a file and a_2.pdf a folder, so the first free number is 3, and neither of them is
  // touched.
  EXPECT_EQ(path_, Root() / "a_3.pdf");
  EXPECT_EQ(testsupport::ReadFileBytes(Root() / "a_1.pdf"), "old");
  EXPECT_EQ(Write(destination, "a.pdf", false), Result::kRenamed);
  EXPECT_EQ(path_, Root() / "a_4.pdf");

  // With overwrite on, an existing file keeps its name and gets the new bytes.
  EXPECT_EQ(Write(destination, "a_1.pdf", true), Result::kWritten);
  EXPECT_EQ(path_, Root() / "a_1.pdf");
  EXPECT_EQ(testsupport::ReadFileBytes(path_), "new");
}

TEST_F(ExportDestinationTest, TheReservedNameIsNeverGivenToAFileEvenWithOverwrite) {
  // The second constructor argument reserves a name at the root. It is renamed even with
  // overwrite, and the second round gets _2 because the first round took _1.
  ExportDestination destination(Root(), "attachments-report.csv");
  for (const bool overwrite : {false, true}) {
    EXPECT_EQ(Write(destination, "attachments-report.csv", overwrite), Result::kRenamed);
    EXPECT_EQ(path_.filename(), overwrite ? "attachments-report_2.csv" : "attachments-report_1.csv");
  }
  // The reservation holds only at the root; the same name in "sub" is written as it is.
  EXPECT_EQ(Write(destination, "attachments-report.csv", false, "sub"), Result::kWritten);
}

TEST_F(ExportDestinationTest, TheTenThousandthFileOfOneNameIsWrittenToo) {
  fs::create_directories(Root());
  Touch(Root() / "a.pdf");
  // The names a.pdf through a_9999.pdf are all taken, so the numbering must go past four digits.
  for (int number = 1; number < 10000; ++number) Touch(Root() / ("a_" + std::to_string(number) + ".pdf"));
  ExportDestination destination(Root());
  EXPECT_EQ(Write(destination, "a.pdf", false), Result::kRenamed);
  EXPECT_EQ(path_, Root() / "a_10000.pdf");
  EXPECT_EQ(Write(destination, "a.pdf", false), Result::kRenamed);
  EXPECT_EQ(path_, Root() / "a_10001.pdf");
}

TEST_F(ExportDestinationTest, LinksInTheDestinationAreNeverFollowed) {
  fs::create_directories(Root());
  fs::create_directories(outside_);
  Touch(outside_ / "victim.txt", "precious");
  fs::create_symlink(outside_ / "victim.txt", Root() / "a.pdf");
  fs::create_symlink(outside_ / "missing", Root() / "dangling.pdf");
  fs::create_symlink(outside_, Root() / "Inbox");
  ExportDestination destination(Root());

  // Without overwrite a link takes its name; with overwrite it fails the write.
  EXPECT_EQ(Write(destination, "a.pdf", false), Result::kRenamed);
  EXPECT_EQ(path_, Root() / "a_1.pdf");
  EXPECT_EQ(Write(destination, "dangling.pdf", false), Result::kRenamed);
  // Overwriting through a link fails instead of writing to its target, and path_ still names the
  // link.
  EXPECT_EQ(Write(destination, "a.pdf", true), Result::kFailed);
  EXPECT_EQ(path_, Root() / "a.pdf");
  EXPECT_EQ(Write(destination, "dangling.pdf", true), Result::kFailed);
  // A folder link inside the relative path fails the write whether or not overwrite is on.
  EXPECT_EQ(Write(destination, "b.pdf", false, "Inbox"), Result::kFailed);
  EXPECT_EQ(Write(destination, "c.pdf", true, fs::path("Inbox") / "Sub"), Result::kFailed);
  EXPECT_FALSE(destination.MakeFolder("Inbox"));

  // Only victim.txt is left outside, with its bytes unchanged, and the dangling link's target is
  // never created.
  EXPECT_EQ(testsupport::ReadFileBytes(outside_ / "victim.txt"), "precious");
  EXPECT_FALSE(fs::exists(outside_ / "missing"));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_symlink(Root() / "a.pdf"));
}

TEST_F(ExportDestinationTest, FoldersAreMadeBelowTheRootAndAFileThereBlocksThem) {
  ExportDestination destination(Root());
  EXPECT_EQ(Write(destination, "a.pdf", false, fs::path("(folder)") / "Inbox"), Result::kWritten);
  EXPECT_EQ(path_, Root() / "(folder)" / "Inbox" / "a.pdf");
  EXPECT_EQ(testsupport::ReadFileBytes(path_), "new");
  Touch(Root() / "blocked");
  EXPECT_EQ(Write(destination, "a.pdf", false, "blocked"), Result::kFailed);
  EXPECT_EQ(path_, Root() / "blocked" / "a.pdf");
}

TEST_F(ExportDestinationTest, TheReportReplacesAFileOrALinkOfItsName) {
  ExportDestination destination(Root());
  Touch(Root() / "report.csv", "an older and longer report");
  // ReplaceFile returns false on success; the shorter new content replaces the old content whole,
  // with no old tail left.
  ASSERT_FALSE(destination.ReplaceFile("report.csv", "new report"));
  EXPECT_EQ(testsupport::ReadFileBytes(Root() / "report.csv"), "new report");

  fs::create_directories(outside_);
  Touch(outside_ / "victim.txt", "precious");
  fs::remove(Root() / "report.csv");
  fs::create_symlink(outside_ / "victim.txt", Root() / "report.csv");
  ASSERT_FALSE(destination.ReplaceFile("report.csv", "new report"));
  // A link with the report's name is replaced by a regular file, and the link's target keeps its
  // bytes.
  EXPECT_FALSE(fs::is_symlink(Root() / "report.csv"));
  EXPECT_EQ(testsupport::ReadFileBytes(outside_ / "victim.txt"), "precious");

  fs::remove(Root() / "report.csv");
  fs::create_directory(Root() / "report.csv");
  // A folder with the report's name makes ReplaceFile return true, and the root still holds just
  // that one entry, so nothing is left beside it.
  EXPECT_TRUE(destination.ReplaceFile("report.csv", "new report"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Root()), fs::directory_iterator()), 1);
}

}  // namespace
