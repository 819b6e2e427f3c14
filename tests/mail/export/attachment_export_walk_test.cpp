// What the export walk meets in a damaged or unusual mailbox: a library fault in one
// folder, contents tables that mislabel mail, and attached items.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "mail/export/attachment_export.h"
#include "mail/log/engine_error.h"
#include "tests/mail/support/attachment_report_reader.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/pst_log_capture.h"

namespace fs = std::filesystem;
using testsupport::AddFolder;
using testsupport::FakeAttachment;
using testsupport::FakeMessage;
using testsupport::MakeAttachment;
using testsupport::MakeMail;
using testsupport::ReadAttachmentReport;
using testsupport::ReportFile;

namespace {

// Fixture for the export walk; the mailbox, archive, Open, scratch folder, counters and fake
// session it uses come from the fake archive fixture it derives from.
class ExportWalkTest : public testsupport::FakeArchiveFixture {
 protected:
  // No attachment is skipped for its size, and every file lands directly in destination_, which
  // Files() needs because it lists only the top level.
  ExportWalkTest() {
    options_.skipSmall = false;
    options_.folderTree = false;
  }

  // Passes written_ so each test can check how many files the export wrote.
  bool Export(const std::vector<PwxFolderSelection>& selections) {
    return ExtractPstAttachments(archive_, destination_, options_, selections, &written_);
  }

  std::vector<std::string> LogLinesTagged(const std::string& tag) const {
    return log_.LinesTagged(tag);
  }

  // Top-level names only, without the report, sorted so comparisons do not hang on directory
  // order.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(destination_))
      if (entry.path().filename() != "attachments-report.csv") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::PstLogCapture log_;
  PwxExportOptions options_;
  fs::path destination_ = scratch() / "out";
  int32_t written_ = 0;
};

// The fake faults while the second message of First is being read; what was written before and
// during the fault stays, and Second is not read at all.
TEST_F(ExportWalkTest, AFaultInOneFolderKeepsItsFilesAndStopsEveryLaterFolder) {
  FakeAttachment faulting = MakeAttachment("partial.bin", std::string(600, 'p'));
  // The fake hands over 600 of a declared 1000 bytes, then faults.
  faulting.declaredSize = 1000;
  faulting.faultAfterData = true;
  const int first = AddFolder(mailbox_, 0, "First", 0x8022);
  const int second = AddFolder(mailbox_, 0, "Second", 0x8042);
  mailbox_.folders[first].messages = {MakeMail("before", 0, {MakeAttachment("a.pdf", "a")}),
                                      MakeMail("faulting", 0, {faulting})};
  mailbox_.folders[second].messages = {MakeMail("after", 0, {MakeAttachment("b.pdf", "b")})};
  ASSERT_TRUE(Open()) << error_;

  // A library fault still returns true; the fault is reported per folder in the log instead.
  EXPECT_TRUE(Export({{first, {}}, {second, {}}}));
  EXPECT_EQ(written_, 2);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.pdf", "partial.bin"}));
  // One pwx_folder_fail line for the faulting folder and one for each later folder, both carrying
  // the faulted text.
  const std::string failed = std::string(" ") + kLibraryFaultedText;
  EXPECT_EQ(LogLinesTagged("pwx_folder_fail"),
            (std::vector<std::string>{std::to_string(first) + failed,
                                      std::to_string(second) + failed}));
  EXPECT_EQ(counters().callsAfterFault, 0) << "the library was called after its fault";

  // A later export of the same archive writes nothing and says why.
  EXPECT_FALSE(Export({{second, {}}}));
  // The fault sticks to the archive, so the next export fails at once and leaves the faulted text
  // as the engine error.
  EXPECT_STREQ(GetLastEngineError(), kLibraryFaultedText);
}

// With a whole folder chosen, positions the contents table lists as not IPM.Note are passed over,
// even a real mail; chosen positions are each read, so the mislabelled mail's m.pdf comes out
// while the real appointment still gives nothing.
TEST_F(ExportWalkTest, MailThatTheContentsTableMislabelsIsPassedOverOnlyInWholeFolders) {
  FakeMessage mislabelled = MakeMail("listed as appointment", 0, {MakeAttachment("m.pdf", "m")});
  mislabelled.listedClass = "IPM.Appointment";
  FakeMessage appointment = MakeMail("appointment", 0, {MakeAttachment("c.ics", "c")});
  // Type 2 makes this a real non-mail item, unlike the mislabelled one.
  appointment.type = 2;
  appointment.listedClass = "IPM.Appointment";
  FakeMessage mail = MakeMail("mail", 0, {MakeAttachment("n.pdf", "n")});
  mail.listedClass = "IPM.Note";
  mailbox_.folders[0].messages = {mislabelled, appointment, mail};
  ASSERT_TRUE(Open()) << error_;

  EXPECT_TRUE(Export({{0, {}}}));
  EXPECT_EQ(Files(), std::vector<std::string>{"n.pdf"});
  // One log line counts both passed-over positions.
  EXPECT_EQ(LogLinesTagged("export_walk"),
            std::vector<std::string>{
                "folder_index=0 passed over 2 positions the contents table lists as not e-mail"});

  // Cleared so Files() sees only the second export's output.
  fs::remove_all(destination_);
  const std::size_t linesBefore = LogLinesTagged("export_walk").size();
  EXPECT_TRUE(Export({{0, {0, 1, 2}}}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"m.pdf", "n.pdf"}));
  // Explicit positions are not passed over, so no export_walk line is added.
  EXPECT_EQ(LogLinesTagged("export_walk").size(), linesBefore);
}

// An attached item is never written as a file, whichever way exportEmbeddedMessages is set, yet it
// gets a report row; being nameless, it is named attachment_001.bin.
TEST_F(ExportWalkTest, AnAttachedItemIsPassedOverWithARowThatSaysSo) {
  FakeAttachment attachedMessage = MakeAttachment("", "internal item bytes");
  attachedMessage.type = 'i';
  mailbox_.folders[0].messages = {
      MakeMail("forward", 0, {attachedMessage, MakeAttachment("real.pdf", "r")})};
  for (const bool embeddedOption : {false, true}) {
    SCOPED_TRACE(embeddedOption);
    ASSERT_TRUE(Open()) << error_;
    archive_.exportEmbeddedMessages = embeddedOption;
    fs::remove_all(destination_);

    EXPECT_TRUE(Export({{0, {}}}));
    EXPECT_EQ(Files(), std::vector<std::string>{"real.pdf"});
    const ReportFile report = ReadAttachmentReport(destination_);
    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_EQ(report.rows[0].attachment, "attachment_001.bin");
    EXPECT_EQ(report.rows[0].status, "skipped-embedded");
    EXPECT_EQ(report.rows[0].size, 0u);
    EXPECT_EQ(report.rows[0].output, "");
    EXPECT_EQ(report.rows[1].status, "extracted");
    // Closed and the fake dropped at the end of each pass, so the next pass opens afresh before
    // setting the option.
    archive_.Close();
    fake_.reset();
  }
}

// Links stand where the export would write: a.pdf of the root folder in "(folder)" points at a
// file outside, and Inbox points at a folder outside.
TEST_F(ExportWalkTest, LinksPlantedInTheDestinationAreNeverFollowed) {
  const fs::path outside = scratch() / "outside";
  fs::create_directories(outside);
  { std::ofstream(outside / "victim.txt") << "precious"; }
  const int inbox = AddFolder(mailbox_, 0, "Inbox", 0x8022);
  mailbox_.folders[inbox].messages = {MakeMail("m", 0, {MakeAttachment("a.pdf", "attachment")})};
  mailbox_.folders[0].messages = {MakeMail("r", 0, {MakeAttachment("a.pdf", "attachment")})};
  ASSERT_TRUE(Open()) << error_;
  fs::create_directories(destination_ / "(folder)");
  fs::create_symlink(outside / "victim.txt", destination_ / "(folder)" / "a.pdf");
  fs::create_symlink(outside, destination_ / "(folder)" / "Inbox");
  options_.folderTree = true;
  // Overwrite is on, so only the refusal to follow the links keeps victim.txt intact.
  options_.overwrite = true;

  // Both writes fail, so the export returns false.
  EXPECT_FALSE(Export({{0, {}}, {inbox, {}}}));
  const ReportFile report = ReadAttachmentReport(destination_);
  ASSERT_EQ(report.rows.size(), 2u);
  EXPECT_EQ(report.rows[0].status, "write-failed");
  EXPECT_EQ(report.rows[1].status, "write-failed");
  std::ifstream victim(outside / "victim.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
  // Nothing was created through the Inbox link: outside still holds victim.txt alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

}  // namespace
