#include "mail/export/unique_output_path.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class UniqueOutputPath : public ::testing::Test {
 protected:
  const fs::path& Folder() const { return scratch_.path(); }
  void Touch(const std::string& name) const { std::ofstream(Folder() / name) << "x"; }

  testsupport::ScratchFolder scratch_;
  bool renamed_ = true;
};

TEST_F(UniqueOutputPath, FreeNameIsKept) {
  EXPECT_EQ(MakeUniqueOutputPath(Folder(), L"a.pdf", false, renamed_), Folder() / "a.pdf");
  EXPECT_FALSE(renamed_);
}

TEST_F(UniqueOutputPath, TakenNameGetsTheFirstFreeNumberAndNeverOverwrites) {
  Touch("a.pdf");
  Touch("a_1.pdf");
  EXPECT_EQ(MakeUniqueOutputPath(Folder(), L"a.pdf", false, renamed_), Folder() / "a_2.pdf");
  EXPECT_TRUE(renamed_);
  fs::create_directory(Folder() / "a_2.pdf");  // a folder takes the name too
  EXPECT_EQ(MakeUniqueOutputPath(Folder(), L"a.pdf", false, renamed_), Folder() / "a_3.pdf");
}

TEST_F(UniqueOutputPath, OverwriteKeepsATakenName) {
  Touch("a.pdf");
  EXPECT_EQ(MakeUniqueOutputPath(Folder(), L"a.pdf", true, renamed_), Folder() / "a.pdf");
  EXPECT_FALSE(renamed_);
}

TEST_F(UniqueOutputPath, NumberGoesBetweenStemAndExtension) {
  const struct {
    const wchar_t* name;
    const char* expected;
  } cases[] = {
      {L"README", "README_1"},
      {L".profile", ".profile_1"},
      {L"name.", "name_1."},
      {L"archive.tar.gz", "archive.tar_1.gz"},
      {L"..x", "._1.x"},
      {L"\u00e9t\u00e9.PDF", "\u00e9t\u00e9_1.PDF"},
  };
  for (const auto& c : cases) {
    bool renamed = false;
    const fs::path taken = *MakeUniqueOutputPath(Folder(), c.name, false, renamed);
    Touch(taken.filename().string());
    EXPECT_EQ(MakeUniqueOutputPath(Folder(), c.name, false, renamed), Folder() / c.expected);
    EXPECT_TRUE(renamed);
  }
}

TEST_F(UniqueOutputPath, DanglingLinkCountsAsTaken) {
  fs::create_symlink(Folder() / "missing-target", Folder() / "a.pdf");
  EXPECT_EQ(MakeUniqueOutputPath(Folder(), L"a.pdf", false, renamed_), Folder() / "a_1.pdf");
  EXPECT_FALSE(fs::exists(Folder() / "missing-target"));
}

TEST_F(UniqueOutputPath, CandidateThatCannotBeAskedAboutCountsAsFree) {
  Touch("file");
  const fs::path underAFile = Folder() / "file";
  EXPECT_EQ(MakeUniqueOutputPath(underAFile, L"a.pdf", false, renamed_), underAFile / "a.pdf");
  EXPECT_FALSE(renamed_);
}

TEST_F(UniqueOutputPath, ReservedPathIsNeverChosenEvenWithOverwrite) {
  const fs::path report = Folder() / "attachments-report.csv";
  for (const bool overwrite : {false, true}) {
    EXPECT_EQ(MakeUniqueOutputPath(Folder(), L"attachments-report.csv", overwrite, renamed_, report),
              Folder() / "attachments-report_1.csv");
    EXPECT_TRUE(renamed_);
  }
}

TEST_F(UniqueOutputPath, RenamingStopsAtTheBound) {
  Touch("a.pdf");
  for (int number = 1; number < kMaxRenameNumber; ++number) Touch("a_" + std::to_string(number) + ".pdf");
  const std::string last = "a_" + std::to_string(kMaxRenameNumber) + ".pdf";
  EXPECT_EQ(MakeUniqueOutputPath(Folder(), L"a.pdf", false, renamed_), Folder() / last);
  Touch(last);
  EXPECT_EQ(MakeUniqueOutputPath(Folder(), L"a.pdf", false, renamed_), std::nullopt);
  EXPECT_FALSE(renamed_);
}

}  // namespace
