// The attachment export on the real mailboxes, checked against the attachment files that
// pffexport writes for the same e-mail messages and against the fixture's expected files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "mail/export/attachment_export.h"
#include "mail/export/export_layout.h"
#include "platform/text.h"
#include "tests/mail/support/attachment_report_reader.h"
#include "tests/mail/support/pffexport_reference.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/scratch_runtime_folder.h"
#include "tests/support/file_contents.h"

namespace fs = std::filesystem;

namespace {

// Root of the fixture mailboxes, and of the attachments folder that holds the expected files.
const fs::path kFixtures = TAMBLET_FIXTURE_DIR;

struct Mailbox {
  const char* name;  // for test names
  const char* file;  // a fixture; null for a mailbox written from kGeneratedRecipe
  std::vector<const char*> fixtureAttachments;  // expected files the mailbox's mails carry
};

const char kPdf[] = "Clinometer Usage.pdf";
const char kJpeg[] =
    "primoz-roglic-of-slovenia-and-team-jumbo-visma-red-leader-news-photo-1628610563.jpg";
const char kText[] = "text.txt";

const Mailbox kMailboxes[] = {
    {"EnronPst", "enron.pst", {}},
    {"TestOst", "pstextractortest@outlook.com.ost", {kPdf, kJpeg, kText}},
    {"TestPdfOst", "pstextractortestpdf@outlook.com.ost", {kPdf}},
    {"Generated", nullptr, {}},
};

// Named, nameless and inline attachments and appointments with files. No attached messages:
// the export writes those as they are stored, where pffexport writes their own attachments.
const pstwriter::GeneratorRecipe kGeneratedRecipe{5, 4, 60, 3, 3000, true, false};

// Lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Mailbox& mailbox, std::ostream* out) { *out << mailbox.name; }

// The contents of the files, each as many times as it occurs.
using Contents = std::multiset<std::string>;

class ExportMailboxTest : public ::testing::TestWithParam<Mailbox> {
 protected:
  void SetUp() override {
    // Resolves either the fixture file or a mailbox generated from kGeneratedRecipe in the scratch
    // folder; missing mailboxes skip the test.
    mailbox_ = testsupport::MailboxUnderTest(kFixtures, GetParam().file, kGeneratedRecipe, scratch_.path());
    if (!fs::exists(mailbox_)) GTEST_SKIP() << "fixture missing: " << mailbox_;
    fs::create_directories(scratch_.path() / "pffexport");
    // An empty result means pffexport could not run, which skips the test instead of failing it.
    auto reference = testsupport::ReadWithPffexport(mailbox_, scratch_.path() / "pffexport", false);
    if (!reference) GTEST_SKIP() << "pffexport is not available";
    for (const testsupport::ReferenceMail& mail : reference->mails) {
      // A multiset keeps duplicate attachment contents, so an attachment carried by two messages
      // must be written twice.
      for (const fs::path& file : mail.attachmentFiles) expected_.insert(testsupport::ReadFileBytes(file));
    }
    // A mailbox with no reference attachments would make every comparison trivially pass.
    ASSERT_FALSE(expected_.empty());
    ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
  }

  // Exports every attachment of every folder; the destination.
  fs::path ExportEverything(bool folderTree) {
    // Each layout gets its own folder, so the tree and flat runs in one test do not see each
    // other's files.
    const fs::path destination = scratch_.path() / (folderTree ? "tree" : "flat");
    PwxExportOptions options;
    options.includeInline = true;
    options.skipSmall = false;
    options.folderTree = folderTree;
    std::vector<PwxFolderSelection> selections;
    for (std::size_t i = 0; i < archive_.folders.size(); ++i)
      selections.push_back({static_cast<int32_t>(i), {}});
    int32_t written = 0;
    EXPECT_TRUE(ExtractPstAttachments(archive_, destination, options, selections, &written));
    // The count reported through the out-parameter must equal the number of reference attachment
    // files, duplicates included.
    EXPECT_EQ(written, static_cast<int32_t>(expected_.size()));
    return destination;
  }

  testsupport::ScratchRuntimeFolder scratch_;
  fs::path mailbox_;
  Contents expected_;
  PstArchive archive_;
  std::string error_;
};

TEST_P(ExportMailboxTest, EveryAttachmentOnceInBothLayoutsWithItsReportRow) {
  for (const bool folderTree : {true, false}) {
    SCOPED_TRACE(folderTree ? "tree" : "flat");
    const fs::path destination = ExportEverything(folderTree);
    const fs::path report = destination / "attachments-report.csv";

    Contents written;
    std::set<fs::path> files;
    // Walks the destination recursively, since the tree layout nests files in folders; the report
    // is left out.
    for (const auto& entry : fs::recursive_directory_iterator(destination)) {
      if (!entry.is_regular_file() || entry.path() == report) continue;
      written.insert(testsupport::ReadFileBytes(entry.path()));
      files.insert(entry.path());
    }
    // Multiset equality requires each content to appear as many times as pffexport wrote it, no
    // more and no less.
    EXPECT_TRUE(written == expected_)
        << written.size() << " files written, " << expected_.size() << " expected";


    const testsupport::ReportFile rows = testsupport::ReadAttachmentReport(destination);
    ASSERT_TRUE(rows.wellFormed);
    // Exactly one report row per file on disk.
    ASSERT_EQ(rows.rows.size(), files.size());
    std::set<fs::path> reported;
    for (const testsupport::ReportRow& row : rows.rows) {
      EXPECT_TRUE(row.status == "extracted" || row.status == "renamed") << row.status;
      EXPECT_EQ(fs::file_size(row.output), row.size) << row.output;
      reported.insert(row.output);
      // In the tree layout a row's file must sit in the folder built from its UTF-8 folder name
      // converted to wide text. In the flat layout every file sits in the destination itself.
      const fs::path folder =
          folderTree ? destination / BuildFolderLayoutPath(platform::Utf8ToWide(row.folder))
                     : destination;
      EXPECT_EQ(fs::path(row.output).parent_path(), folder);
    }
    // Together with the row count, this ties the rows one-to-one to the files.
    EXPECT_EQ(reported, files);
  }
}

TEST_P(ExportMailboxTest, TheFixturesExpectedAttachmentsAreAmongTheFiles) {
  // The flat layout keeps every file at the top level, so a non-recursive listing covers them; the
  // report's bytes are included but match no fixture file.
  const fs::path destination = ExportEverything(false);
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(destination))
    written.insert(testsupport::ReadFileBytes(entry.path()));
  for (const char* name : GetParam().fixtureAttachments) {
    // Counted in a set of distinct contents, so this checks only that each expected fixture file
    // is among the outputs.
    EXPECT_EQ(written.count(testsupport::ReadFileBytes(kFixtures / "attachments" / name)), 1u) << name;
  }
}

// Instances are named after each Mailbox's name field, so failures show which mailbox broke.
INSTANTIATE_TEST_SUITE_P(RealMailboxes, ExportMailboxTest, ::testing::ValuesIn(kMailboxes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
