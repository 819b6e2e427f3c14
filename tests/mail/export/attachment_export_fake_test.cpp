// The attachment export over a fake mailbox: options, names, layout, report, cancel and errors.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "mail/export/attachment_export.h"
#include "mail/log/engine_error.h"
#include "platform/text.h"
#include "tests/mail/support/attachment_report_reader.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/mail/support/unix_filetime.h"
#include "tests/support/file_contents.h"
#include "tests/support/small_tmpfs.h"

namespace fs = std::filesystem;
using testsupport::AddFolder;
using testsupport::FakeAttachment;
using testsupport::FakeMessage;
using testsupport::MakeAttachment;
using testsupport::MakeMail;
using testsupport::ReadAttachmentReport;
using testsupport::ReportFile;

namespace {

// 1614859200 seconds is 2021-03-04 12:00 UTC, which date naming and the report print as
// "2021-03-04".
constexpr uint64_t kMarch4th2021Noon = testsupport::FiletimeFromUnixSeconds(1614859200);

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // Binary mode writes the bytes unchanged; an empty string makes an empty file.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names of the entries directly in a folder.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Every regular file below a folder.
std::vector<fs::path> FilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

// What the progress callback saw; it cancels once it is called with `cancelAt` done.
struct ProgressLog {
  // The (done, total) pairs in call order.
  std::vector<std::pair<int32_t, int32_t>> calls;
  std::atomic<bool>* cancel = nullptr;
  int32_t cancelAt = -1;
};

void RecordProgress(void* user, int32_t done, int32_t total) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls.emplace_back(done, total);
  // Sets the flag the export reads through options.cancelFlag once done reaches cancelAt; the
  // default -1 never matches.
  if (log->cancel != nullptr && done == log->cancelAt) *log->cancel = true;
}

// Fixture over the fake mailbox: Export runs the export with the current options_ and stores the
// written-file count in written_.
class AttachmentExportTest : public testsupport::FakeArchiveFixture {
 protected:
  bool Export(const fs::path& destination, const std::vector<PwxFolderSelection>& selections) {
    // Reset before each run, so a run that never reports a count shows up as -1.
    written_ = -1;
    return ExtractPstAttachments(archive_, destination, options_, selections, &written_);
  }

  std::vector<std::string> LogLinesTagged(const std::string& tag) const {
    // The text of each captured log line with this tag, in order.
    return log_.SinkTextsTagged(tag);
  }

  testsupport::PstLogCapture log_;
  PwxExportOptions options_;
  int32_t written_ = -1;
};

// Seven attachments of two messages in "(folder)\Inbox", exported flat.
class ExportOptionsTest : public AttachmentExportTest {
 protected:
  // Only Inbox, folder 1, holds mail. The sizes sit around the 20 KB default: 20480 bytes is
  // exactly 20 KB and 20479 one byte less. logo.png carries a content ID and the export treats it
  // as inline, and the fourth attachment has no name.
  void SetUp() override {
    mailbox_.folders[0].messages.clear();
    const int inbox = AddFolder(mailbox_, 0, "Inbox", 0x8042);
    mailbox_.folders[inbox].messages = {
        MakeMail("Offer", kMarch4th2021Noon,
                 {MakeAttachment("a.pdf", std::string(20480, 'A')),
                  MakeAttachment("small.txt", std::string(20479, 's')),
                  MakeAttachment("logo.png", std::string(30000, 'L'), "logo@example"),
                  MakeAttachment("", std::string(25000, 'n'))}),
        MakeMail("Copy", 0,
                 {MakeAttachment("a.pdf", std::string(20480, 'A')),
                  MakeAttachment("b.PDF", std::string(21000, 'B')),
                  MakeAttachment("notes", std::string(22000, 'N'))})};
    // Open builds the archive from mailbox_, so every mailbox edit must come before it.
    ASSERT_TRUE(Open()) << error_;
    options_.folderTree = false;
  }

  // Maps a report row 0..6 to its attachment's bytes: rows 0-3 are Offer's four attachments and
  // rows 4-6 Copy's three.
  const std::string& DataOf(std::size_t attachment) const {
    const auto& messages = mailbox_.folders[1].messages;
    return attachment < 4 ? messages[0].attachmentItems[attachment].data
                          : messages[1].attachmentItems[attachment - 4].data;
  }
};

TEST_F(ExportOptionsTest, EachOptionDecidesWhatIsWrittenAndUnderWhichName) {
  const std::string kEx = "extracted", kRe = "renamed", kOver = "overwritten";
  const std::string kSmall = "skipped-small", kInline = "skipped-inline", kExt = "skipped-ext";
  // One case per option set, with seven statuses and output names in walk order, one per
  // attachment.
  const struct {
    const char* name;
    std::function<void(PwxExportOptions&)> set;
    std::vector<std::string> statuses;
    std::vector<std::string> outputs;  // file names in the destination; empty when skipped
    std::string existingPdf;           // the bytes of an a.pdf already there; empty for none
  } cases[] = {
      {"defaults",
       {},
       {kEx, kSmall, kInline, kEx, kRe, kEx, kEx},
       {"a.pdf", "", "", "attachment_004.bin", "a_1.pdf", "b.PDF", "notes"},
       ""},
      {"extension filter",
       [](PwxExportOptions& o) {
         // Only ".pdf" passes and the match ignores case, since b.PDF is written; the unnamed
         // attachment, named attachment_004.bin, is skipped like the others.
         o.filterByExtension = true;
         o.extensions = {L".pdf"};
       },
       {kEx, kExt, kInline, kExt, kRe, kEx, kExt},
       {"a.pdf", "", "", "", "a_1.pdf", "b.PDF", ""},
       ""},
      {"empty extension list skips all",
       [](PwxExportOptions& o) { o.filterByExtension = true; },
       {kExt, kExt, kInline, kExt, kExt, kExt, kExt},
       {"", "", "", "", "", "", ""},
       ""},
      {"an empty entry accepts names without extension",
       [](PwxExportOptions& o) {
         // An empty entry accepts only names with no extension, so "notes" passes while the
         // unnamed attachment's attachment_004.bin does not.
         o.filterByExtension = true;
         o.extensions = {L""};
       },
       {kExt, kExt, kInline, kExt, kExt, kExt, kEx},
       {"", "", "", "", "", "", "notes"},
       ""},
      {"inline included, small kept",
       [](PwxExportOptions& o) {
         // With inline parts included and small files kept, all seven are written, and Copy's
         // a.pdf is still renamed because this run already wrote that name.
         o.includeInline = true;
         o.skipSmall = false;
       },
       {kEx, kEx, kEx, kEx, kRe, kEx, kEx},
       {"a.pdf", "small.txt", "logo.png", "attachment_004.bin", "a_1.pdf", "b.PDF", "notes"},
       ""},
      {"threshold 21 KB: 21504 bytes",
       [](PwxExportOptions& o) { o.skipSmallKb = 21; },
       {kSmall, kSmall, kInline, kEx, kSmall, kSmall, kEx},
       {"", "", "", "attachment_004.bin", "", "", "notes"},
       ""},
      {"duplicates skipped",
       [](PwxExportOptions& o) { o.skipDuplicates = true; },
       {kEx, kSmall, kInline, kEx, "skipped-dup", kEx, kEx},
       {"a.pdf", "", "", "attachment_004.bin", "", "b.PDF", "notes"},
       ""},
      {"overwrite keeps both files of one name",
       [](PwxExportOptions& o) { o.overwrite = true; },
       {kOver, kSmall, kInline, kOver, kRe, kOver, kOver},
       {"a.pdf", "", "", "attachment_004.bin", "a_1.pdf", "b.PDF", "notes"},
       ""},
      {"overwrite replaces a file that was there before",
       [](PwxExportOptions& o) { o.overwrite = true; },
       {kOver, kSmall, kInline, kOver, kRe, kOver, kOver},
       {"a.pdf", "", "", "attachment_004.bin", "a_1.pdf", "b.PDF", "notes"},
       "old bytes"},
      {"date naming",
       [](PwxExportOptions& o) { o.dateNaming = true; },
       {kEx, kSmall, kInline, kEx, kEx, kEx, kEx},
       {"2021-03-04_Offer_a.pdf", "", "", "2021-03-04_Offer_attachment_004.bin",
        "nodate_Copy_a.pdf", "nodate_Copy_b.PDF", "nodate_Copy_notes"},
       ""},
      {"an existing file is never overwritten without the option",
       {},
       {kRe, kSmall, kInline, kEx, kRe, kEx, kEx},
       {"a_1.pdf", "", "", "attachment_004.bin", "a_2.pdf", "b.PDF", "notes"},
       "old bytes"},
  };
  // The report names each attachment as stored, not as written: the unnamed one is listed as
  // attachment_004.bin, and Copy's a.pdf stays a.pdf even when written as a_1.pdf.
  const char* const reportedNames[] = {"a.pdf", "small.txt", "logo.png", "attachment_004.bin",
                                       "a.pdf", "b.PDF",     "notes"};
  int caseNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own destination, so one case's files never turn another case's names into
    // renames.
    const fs::path destination = scratch() / ("case" + std::to_string(++caseNumber));
    std::set<std::string> expectedEntries = {"attachments-report.csv"};
    if (!c.existingPdf.empty()) {
      fs::create_directories(destination);
      WriteBytes(destination / "a.pdf", c.existingPdf);
      expectedEntries.insert("a.pdf");
    }
    // The options are reset to their defaults for each case, and folderTree off writes every file
    // directly into the destination.
    options_ = PwxExportOptions{};
    options_.folderTree = false;
    if (c.set) c.set(options_);

    // Counts the rows whose status means a file was written. Export must return true only when
    // that count is positive; otherwise the last error is exactly "No attachments extracted.".
    // Example, the 21 KB case: 21 × 1024 = 21504, so only the 25000- and 22000-byte attachments
    // pass and the count is 2.
    int32_t writtenFiles = 0;
    for (const std::string& status : c.statuses)
      writtenFiles += status == kEx || status == kRe || status == kOver;
    // An empty message list selects every message of folder 1, as the seven report rows show.
    EXPECT_EQ(Export(destination, {{1, {}}}), writtenFiles > 0);
    EXPECT_EQ(written_, writtenFiles);
    EXPECT_EQ(GetLastEngineError(),
              std::string(writtenFiles > 0 ? "" : "No attachments extracted."));

    const ReportFile report = ReadAttachmentReport(destination);
    ASSERT_TRUE(report.wellFormed);
    ASSERT_EQ(report.rows.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      const testsupport::ReportRow& row = report.rows[i];
      EXPECT_EQ(row.folder, "(folder)\\Inbox");
      EXPECT_EQ(row.subject, i < 4 ? "Offer" : "Copy");
      EXPECT_EQ(row.date, i < 4 ? "2021-03-04" : "nodate");
      EXPECT_EQ(row.attachment, reportedNames[i]);
      EXPECT_EQ(row.size, DataOf(i).size());
      EXPECT_EQ(row.status, c.statuses[i]);
      if (c.outputs[i].empty()) {
        EXPECT_EQ(row.output, "");
      } else {
        EXPECT_EQ(row.output, (destination / c.outputs[i]).string());
        EXPECT_EQ(testsupport::ReadFileBytes(row.output), DataOf(i));
        expectedEntries.insert(c.outputs[i]);
      }
    }
    // The destination holds exactly the report, any a.pdf put there first, and the files written,
    // with no leftover temporary entries.
    EXPECT_EQ(Entries(destination), expectedEntries);
    // Without overwrite, a file that was already there keeps its old bytes and the new one is
    // renamed around it.
    if (!c.existingPdf.empty() && !options_.overwrite) {
      EXPECT_EQ(testsupport::ReadFileBytes(destination / "a.pdf"), c.existingPdf);
    }
  }
}

TEST_F(AttachmentExportTest, ADuplicateOfAFailedWriteIsStillExported) {
  mailbox_.folders[0].messages = {MakeMail("one", 0, {MakeAttachment("first.pdf", "same")}),
                                  MakeMail("two", 0, {MakeAttachment("second.pdf", "same")}),
                                  MakeMail("three", 0, {MakeAttachment("third.pdf", "same")})};
  ASSERT_TRUE(Open()) << error_;
  options_.skipSmall = false;
  options_.skipDuplicates = true;
  // With overwrite on, each written file reports "overwritten" even when nothing was there before,
  // as in the options table.
  options_.overwrite = true;
  options_.folderTree = false;
  const fs::path destination = scratch() / "out";
  fs::create_directories(destination / "first.pdf");  // a folder where the first file should go
  EXPECT_TRUE(Export(destination, {{0, {}}}));
  const ReportFile report = ReadAttachmentReport(destination);
  ASSERT_EQ(report.rows.size(), 3u);
  EXPECT_EQ(report.rows[0].status, "write-failed");
  EXPECT_EQ(report.rows[0].output, (destination / "first.pdf").string());
  // The failed write does not mark the bytes as seen, so the next attachment with the same bytes
  // is still written, and only the third is a duplicate.
  EXPECT_EQ(report.rows[1].status, "overwritten") << "the same bytes were never written before";
  EXPECT_EQ(report.rows[2].status, "skipped-dup");
  // Only second.pdf counts; the failed write does not.
  EXPECT_EQ(written_, 1);
  EXPECT_EQ(testsupport::ReadFileBytes(destination / "second.pdf"), "same");
}

using AttachmentExportDeathTest = AttachmentExportTest;

// Files are written behind the walk: a write that fails after its file was created is still
// reported in its place, and only the files written count. A file size limit makes the
// larger file's write fail; the export runs in a child process that the limit cannot outlive.
TEST_F(AttachmentExportDeathTest, AWriteThatFailsAfterItsFileWasCreatedIsReportedInItsPlace) {
  mailbox_.folders[0].messages = {MakeMail(
      "one", 0,
      {MakeAttachment("a.bin", std::string(100, 'a')),
       MakeAttachment("big.bin", std::string(64 * 1024, 'b')),
       MakeAttachment("c.bin", std::string(100, 'c'))})};
  ASSERT_TRUE(Open()) << error_;
  options_.skipSmall = false;
  options_.folderTree = false;
  const fs::path destination = scratch() / "out";
  const auto exportUnderLimit = [&] {
    // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
    // child process.
    std::signal(SIGXFSZ, SIG_IGN);
    // A 16 KB soft and hard limit: the 100-byte files fit, while the 64 KB file is created and
    // then fails partway through its write.
    const rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool exported = Export(destination, {{0, {}}});
    const ReportFile report = ReadAttachmentReport(destination);
    const bool inPlace = report.rows.size() == 3 && report.rows[0].status == "extracted" &&
                         report.rows[1].status == "write-failed" &&
                         report.rows[2].status == "extracted" &&
                         testsupport::ReadFileBytes(destination / "c.bin") == std::string(100, 'c');
    // All checks fold into one exit code, because the parent sees only how the child exited; _Exit
    // ends the child without running destructors or exit handlers.
    std::_Exit(exported && inPlace && written_ == 2 ? 0 : 1);
  };
  // An empty pattern accepts any output on stderr.
  EXPECT_EXIT(exportUnderLimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ExportOptionsTest, TenThousandTakenNamesStillLeaveAFreeOne) {
  options_.skipSmall = false;
  options_.filterByExtension = true;
  options_.extensions = {L".pdf"};
  const fs::path destination = scratch() / "out";
  fs::create_directories(destination);
  // Empty files are enough, since they only need to take the names.
  WriteBytes(destination / "a.pdf", "");
  for (int number = 1; number < 10000; ++number)
    WriteBytes(destination / ("a_" + std::to_string(number) + ".pdf"), "");

  EXPECT_TRUE(Export(destination, {{1, {}}}));
  const ReportFile report = ReadAttachmentReport(destination);
  ASSERT_EQ(report.rows.size(), 7u);
  EXPECT_EQ(report.rows[0].status, "renamed");
  EXPECT_EQ(report.rows[0].output, (destination / "a_10000.pdf").string());
  EXPECT_EQ(report.rows[4].status, "renamed");
  EXPECT_EQ(report.rows[4].output, (destination / "a_10001.pdf").string());
  EXPECT_EQ(report.rows[5].status, "extracted");
  EXPECT_EQ(written_, 3);
  EXPECT_EQ(testsupport::ReadFileBytes(destination / "a_10000.pdf"), DataOf(0));
}

// An attachment named like the report is renamed to attachments-report_1.csv whether or not
// overwrite is on, and the report stays well formed in its own file.
TEST_F(AttachmentExportTest, TheReportsPathIsNeverGivenToAnAttachment) {
  mailbox_.folders[0].messages = {
      MakeMail("m", 0, {MakeAttachment("attachments-report.csv", "attachment bytes")})};
  ASSERT_TRUE(Open()) << error_;
  options_.skipSmall = false;
  options_.folderTree = false;
  for (const bool overwrite : {false, true}) {
    options_.overwrite = overwrite;
    const fs::path destination = scratch() / (overwrite ? "overwrite" : "rename");
    EXPECT_TRUE(Export(destination, {{0, {}}}));
    EXPECT_EQ(testsupport::ReadFileBytes(destination / "attachments-report_1.csv"), "attachment bytes");
    const ReportFile report = ReadAttachmentReport(destination);
    ASSERT_TRUE(report.wellFormed);
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(report.rows[0].status, "renamed");
  }
}

// A report far longer than what is kept of it in memory goes to its file as the export runs,
// yet the report of an earlier export stays in place, untouched, until the new one is whole.
TEST_F(AttachmentExportTest, ALongReportReplacesTheOldOneOnlyOnceWhole) {
  // 800 rows, each naming an attachment of over 150 bytes, push the report past the 4 << 16 =
  // 262144 bytes checked below.
  constexpr int kMessages = 40;
  constexpr int kAttachmentsEach = 20;
  mailbox_.folders[0].messages.clear();
  for (int m = 0; m < kMessages; ++m) {
    std::vector<FakeAttachment> attachments;
    for (int a = 0; a < kAttachmentsEach; ++a) {
      attachments.push_back(MakeAttachment(std::to_string(m) + "-" + std::to_string(a) + std::string(150, 'n') + ".bin",
                                           "data " + std::to_string(m * kAttachmentsEach + a)));
    }
    mailbox_.folders[0].messages.push_back(MakeMail("Message " + std::to_string(m), 0, std::move(attachments)));
  }
  ASSERT_TRUE(Open()) << error_;
  options_.skipSmall = false;
  options_.folderTree = false;
  const fs::path destination = scratch() / "out";
  fs::create_directories(destination);
  const fs::path reportPath = destination / "attachments-report.csv";
  WriteBytes(reportPath, "old report");
  struct Watch {
    fs::path report;
    int calls = 0;
    int oldReportSeen = 0;
  } watch{reportPath};
  // A lambda with no captures converts to the plain function pointer the option takes; its state
  // arrives through progressUser. Each call counts whether the report file still holds the old
  // bytes.
  options_.progress = [](void* user, int32_t, int32_t) {
    auto* w = static_cast<Watch*>(user);
    ++w->calls;
    if (testsupport::ReadFileBytes(w->report) == "old report") ++w->oldReportSeen;
  };
  options_.progressUser = &watch;

  EXPECT_TRUE(Export(destination, {{0, {}}}));
  EXPECT_GT(watch.calls, kMessages);
  // Every progress call, the last one included, still found the old report, so the new one took
  // its place only after the walk.
  EXPECT_EQ(watch.oldReportSeen, watch.calls);
  EXPECT_GT(fs::file_size(reportPath), std::uintmax_t{4} << 16);
  const ReportFile report = ReadAttachmentReport(destination);
  ASSERT_TRUE(report.wellFormed);
  ASSERT_EQ(report.rows.size(), static_cast<size_t>(kMessages * kAttachmentsEach));
  for (int i = 0; i < kMessages * kAttachmentsEach; ++i) {
    const int m = i / kAttachmentsEach;
    const std::string name = std::to_string(m) + "-" + std::to_string(i % kAttachmentsEach) + std::string(150, 'n') + ".bin";
    ASSERT_EQ(report.rows[i].attachment, name) << i;
    ASSERT_EQ(report.rows[i].subject, "Message " + std::to_string(m)) << i;
    ASSERT_EQ(report.rows[i].status, "extracted") << i;
  }
  // Entries starting with a dot would be temporary files left by the report replacement; none may
  // remain.
  std::set<std::string> leftovers;
  for (const std::string& entry : Entries(destination)) {
    if (entry.front() == '.') leftovers.insert(entry);
  }
  EXPECT_TRUE(leftovers.empty());
}

TEST_F(AttachmentExportTest, TreeLayoutSelectionsProgressAndLog) {
  mailbox_.folders[0].name = "Top";
  const int inbox = AddFolder(mailbox_, 0, "Inbox", 0x8042);
  const int sent = AddFolder(mailbox_, 0, "Sent", 0x8062);
  for (int i = 0; i < 10; ++i) {
    const std::string name = "m" + std::to_string(i) + ".txt";
    mailbox_.folders[inbox].messages.push_back(
        MakeMail("in " + std::to_string(i), 0, {MakeAttachment(name, "inbox " + name)}));
  }
  mailbox_.folders[sent].messages = {MakeMail("out", 0, {MakeAttachment("s.txt", "sent")}),
                                     MakeMail("out 2", 0, {MakeAttachment("s.txt", "sent 2")})};
  ASSERT_TRUE(Open()) << error_;
  // The progress total below relies on the fake reporting Sent's two messages.
  ASSERT_EQ(archive_.GetFolderMessageCount(sent), 2);
  options_.skipSmall = false;
  ProgressLog progress;
  options_.progress = RecordProgress;
  options_.progressUser = &progress;

  const fs::path destination = scratch() / "out";
  // Picks messages 7 and 5 of Inbox and all of Sent; folder 99 does not exist and adds nothing to
  // the output, the report or the done count.
  EXPECT_TRUE(Export(destination, {{inbox, {7, 5}}, {99, {}}, {sent, {}}}));
  EXPECT_EQ(written_, 4);
  // With folderTree on by default, files go under their folder path from the root folder "Top".
  EXPECT_EQ(Entries(destination), (std::set<std::string>{"Top", "attachments-report.csv"}));
  EXPECT_EQ(Entries(destination / "Top" / "Inbox"), (std::set<std::string>{"m5.txt", "m7.txt"}));
  EXPECT_EQ(testsupport::ReadFileBytes(destination / "Top" / "Inbox" / "m7.txt"), "inbox m7.txt");
  EXPECT_EQ(testsupport::ReadFileBytes(destination / "Top" / "Sent" / "s.txt"), "sent");
  // Sent's second s.txt is renamed within its own folder.
  EXPECT_EQ(testsupport::ReadFileBytes(destination / "Top" / "Sent" / "s_1.txt"), "sent 2");
  const ReportFile report = ReadAttachmentReport(destination);
  ASSERT_EQ(report.rows.size(), 4u);
  EXPECT_EQ(report.rows[0].subject, "in 5") << "the walk's order, not the list's";
  EXPECT_EQ(report.rows[1].subject, "in 7");
  EXPECT_EQ(report.rows[3].folder, "Top\\Sent");

  // The total is 4: the two chosen Inbox messages plus Sent's two. done starts at 0 and rises by
  // one per message.
  const std::vector<std::pair<int32_t, int32_t>> expectedProgress = {
      {0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}};
  EXPECT_EQ(progress.calls, expectedProgress);
  EXPECT_EQ(LogLinesTagged("pwx_start"), std::vector<std::string>{destination.string()});
  // "folders" logs the three selections, while pwx_folder_start names folders 1 and 2 with two
  // selected messages each, and pwx_done counts only those two.
  EXPECT_EQ(LogLinesTagged("folders"), std::vector<std::string>{"3"});
  EXPECT_EQ(LogLinesTagged("pwx_folder_start"), (std::vector<std::string>{"1 2", "2 2"}));
  EXPECT_EQ(LogLinesTagged("pwx_csv"),
            std::vector<std::string>{(destination / "attachments-report.csv").string()});
  EXPECT_EQ(LogLinesTagged("pwx_done"), std::vector<std::string>{"written=4 folders=2"});
  EXPECT_TRUE(LogLinesTagged("pwx_cancel").empty());
}

TEST_F(AttachmentExportTest, UncountedFoldersCountAsOneEach) {
  const int inbox = AddFolder(mailbox_, 0, "Inbox", 0x8042);
  mailbox_.folders[0].messages = {MakeMail("a", 0, {MakeAttachment("a", "a")}),
                                  MakeMail("b", 0, {MakeAttachment("b", "b")})};
  mailbox_.folders[inbox].messages = {MakeMail("c", 0, {MakeAttachment("c", "c")})};
  ASSERT_TRUE(Open()) << error_;
  options_.skipSmall = false;
  ProgressLog progress;
  options_.progress = RecordProgress;
  options_.progressUser = &progress;
  EXPECT_TRUE(Export(scratch() / "out", {{0, {}}, {inbox, {}}}));
  // Here each folder counts as one, so the total is 2 although the folders hold three messages;
  // done never passes the total, and the last call repeats 2 of 2.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 2}, {1, 2}, {2, 2}, {2, 2}};
  EXPECT_EQ(progress.calls, expected);
}

TEST_F(AttachmentExportTest, CraftedNamesNeverLeaveTheDestination) {
  const std::string nul("x\0y", 3);
  // The root folder's name is ".." too, so every folder path starts with a crafted part.
  mailbox_.folders[0].name = "..";
  const std::vector<FakeAttachment> attachments = {MakeAttachment("..", "1"),
                                                   MakeAttachment(".", "2"),
                                                   MakeAttachment("../../evil.txt", "3"),
                                                   MakeAttachment(std::string("a\0b.txt", 7), "4"),
                                                   MakeAttachment("/etc/passwd", "5"),
                                                   MakeAttachment("\\..\\x", "6"),
                                                   MakeAttachment(" .. ", "7")};
  // Files only in leaf folders: a file and a sub-folder of one folder may not share a name.
  std::vector<PwxFolderSelection> everything;
  for (const std::string& name : {std::string(".."), std::string("."), std::string("a/b"), nul,
                                  std::string("../../up"), std::string("a\\..\\b")}) {
    const int folder =
        AddFolder(mailbox_, 0, name, 0x9000 + static_cast<uint32_t>(everything.size()));
    // The subject "../../s" matters under date naming, where the subject becomes part of the file
    // name.
    mailbox_.folders[folder].messages = {MakeMail("../../s", kMarch4th2021Noon, attachments)};
    everything.push_back({folder, {}});
  }
  ASSERT_TRUE(Open()) << error_;
  ASSERT_EQ(archive_.folders.size(), everything.size() + 1);
  options_.skipSmall = false;

  for (const bool dateNaming : {false, true}) {
    SCOPED_TRACE(dateNaming);
    options_.dateNaming = dateNaming;
    const fs::path jail = scratch() / (dateNaming ? "jail-dated" : "jail");
    const fs::path destination = jail / "dest";
    // A file escaping the destination upward would show as a new entry of scratch() next to the
    // jail.
    const std::set<std::string> scratchBefore = Entries(scratch());
    EXPECT_TRUE(Export(destination, everything));
    // Every one of the 6 × 7 = 42 attachments is written, under a made-safe name and never
    // skipped.
    EXPECT_EQ(written_, static_cast<int32_t>(everything.size() * attachments.size()));
    std::set<std::string> scratchAfter = Entries(scratch());
    scratchAfter.erase(jail.filename());
    EXPECT_EQ(scratchAfter, scratchBefore);
    EXPECT_EQ(Entries(jail), std::set<std::string>{"dest"});
    const std::vector<fs::path> files = FilesBelow(destination);
    // The 42 files plus the report.
    EXPECT_EQ(files.size(), everything.size() * attachments.size() + 1);
    // canonical resolves ".." and symlinks, so each file must really sit below the resolved
    // destination and not merely look like it does.
    const std::string inside = fs::canonical(destination).string() + "/";
    for (const fs::path& file : files)
      EXPECT_EQ(fs::canonical(file).string().rfind(inside, 0), 0u) << file;
    for (const testsupport::ReportRow& row : ReadAttachmentReport(destination).rows) {
      EXPECT_EQ(row.output.rfind(destination.string() + "/", 0), 0u) << row.output;
    }
  }
}

TEST_F(AttachmentExportTest, LongCjkNamesAreWrittenWithinTheByteLimit) {
  // 100 characters of 3 UTF-8 bytes each make 300 bytes, over the 255-byte file name limit checked
  // below.
  const std::string cjk100 = platform::WideToUtf8(std::wstring(100, L'\u6587'));
  mailbox_.folders[0].name = "Top";
  const int folder = AddFolder(mailbox_, 0, cjk100, 0x8042);
  mailbox_.folders[folder].messages = {
      MakeMail(cjk100, kMarch4th2021Noon,
               {MakeAttachment(cjk100 + ".pdf", "one"), MakeAttachment(cjk100 + ".pdf", "two")})};
  ASSERT_TRUE(Open()) << error_;
  options_.skipSmall = false;
  for (const bool dateNaming : {false, true}) {
    options_.dateNaming = dateNaming;
    const fs::path destination = scratch() / (dateNaming ? "dated" : "plain");
    EXPECT_TRUE(Export(destination, {{folder, {}}}));
    EXPECT_EQ(written_, 2);
    const ReportFile report = ReadAttachmentReport(destination);
    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_EQ(report.rows[0].status, "extracted");
    EXPECT_EQ(report.rows[1].status, "renamed");
    for (const testsupport::ReportRow& row : report.rows) {
      EXPECT_LE(fs::path(row.output).filename().string().size(), 255u);
      // After shortening, a plain name keeps ".pdf", while a date-named one ends with no
      // extension.
      EXPECT_EQ(fs::path(row.output).extension(), dateNaming ? "" : ".pdf");
    }
  }
}

TEST_F(AttachmentExportTest, CancelFromTheProgressCallbackKeepsWhatWasWritten) {
  for (int i = 0; i < 4; ++i) {
    mailbox_.folders[0].messages.push_back(
        MakeMail("m" + std::to_string(i), 0, {MakeAttachment("f" + std::to_string(i), "data")}));
  }
  const int second = AddFolder(mailbox_, 0, "Second", 0x8042);
  mailbox_.folders[second].messages = {MakeMail("later", 0, {MakeAttachment("later", "l")})};
  ASSERT_TRUE(Open()) << error_;
  options_.skipSmall = false;
  std::atomic<bool> cancel{false};
  ProgressLog progress;
  progress.cancel = &cancel;
  // Cancels once done reaches 2, after m0 and m1 of the root folder; m2, m3 and the Second folder
  // are never written.
  progress.cancelAt = 2;
  options_.cancelFlag = &cancel;
  options_.progress = RecordProgress;
  options_.progressUser = &progress;

  const fs::path destination = scratch() / "out";
  EXPECT_TRUE(Export(destination, {{0, {}}, {second, {}}}));
  EXPECT_EQ(written_, 2);
  // Only the root folder's subfolder "(folder)" was made, since Second was never started.
  EXPECT_EQ(Entries(destination), (std::set<std::string>{"(folder)", "attachments-report.csv"}));
  EXPECT_EQ(Entries(destination / "(folder)"), (std::set<std::string>{"f0", "f1"}));
  const ReportFile report = ReadAttachmentReport(destination);
  ASSERT_TRUE(report.wellFormed);
  ASSERT_EQ(report.rows.size(), 2u);
  EXPECT_EQ(report.rows[1].attachment, "f1");
  EXPECT_EQ(progress.calls.back().first, 2) << "no final progress call after a cancel";
  EXPECT_EQ(LogLinesTagged("pwx_cancel"), std::vector<std::string>{"written=2"});
  // pwx_done is still logged after a cancel, counting only the one folder that was walked.
  EXPECT_EQ(LogLinesTagged("pwx_done"), std::vector<std::string>{"written=2 folders=1"});
}

TEST_F(AttachmentExportTest, CancelBeforeTheFirstFolderWritesAnEmptyReport) {
  mailbox_.folders[0].messages = {MakeMail("m", 0, {MakeAttachment("f", "data")})};
  ASSERT_TRUE(Open()) << error_;
  std::atomic<bool> cancel{true};
  options_.cancelFlag = &cancel;
  const fs::path destination = scratch() / "out";
  // A cancel before any folder returns false with the plain "No attachments extracted." text, yet
  // still writes a well-formed empty report.
  EXPECT_FALSE(Export(destination, {{0, {}}}));
  EXPECT_STREQ(GetLastEngineError(), "No attachments extracted.");
  EXPECT_EQ(written_, 0);
  const ReportFile report = ReadAttachmentReport(destination);
  EXPECT_TRUE(report.wellFormed);
  EXPECT_TRUE(report.rows.empty());
  EXPECT_EQ(LogLinesTagged("pwx_cancel"), std::vector<std::string>{"written=0"});
}

// Nothing written because every attachment was below the size rule: the text says so.
TEST_F(AttachmentExportTest, NothingExtractedNamesTheAttachmentsSkippedAsSmall) {
  mailbox_.folders[0].messages = {
      MakeMail("m", 0, {MakeAttachment("a.txt", "tiny")}),
      MakeMail("n", 0, {MakeAttachment("b.txt", "small"), MakeAttachment("logo.png", "inline")})};
  ASSERT_TRUE(Open()) << error_;
  const struct {
    int includeUpTo;  // attachments of the first message only, or of both
    const char* error;
  } cases[] = {
      {1, "No attachments extracted: 1 attachment was skipped as smaller than 20 KB (Skip small files)."},
      {3, "No attachments extracted: 3 attachments were skipped as smaller than 20 KB (Skip small files)."},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    // Message 0 alone gives 1 small attachment; messages 0 and 1 give 3, since logo.png has no
    // content ID here and is skipped as small, not as inline. The text switches between singular
    // and plural.
    const std::vector<int32_t> messages = c.includeUpTo == 1 ? std::vector<int32_t>{0} : std::vector<int32_t>{0, 1};
    EXPECT_FALSE(Export(scratch() / ("small" + std::to_string(++caseNumber)), {{0, messages}}));
    EXPECT_EQ(written_, 0);
    EXPECT_STREQ(GetLastEngineError(), c.error);
  }
}

TEST_F(AttachmentExportTest, FailuresAndTheirTexts) {
  mailbox_.folders[0].messages = {MakeMail("m", 0, {MakeAttachment("f", std::string(30000, 'f'))})};
  const int inbox = AddFolder(mailbox_, 0, "Inbox", 0x8042);
  const int sent = AddFolder(mailbox_, 0, "Sent", 0x8062);
  // The callback edits the LibpffApi table before the archive opens; here one entry is set to
  // null.
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_file_get_item_by_identifier = nullptr; }))
      << error_;
  fs::create_directories(scratch() / "plain");
  WriteBytes(scratch() / "plain" / "file", "a file, not a folder");

  const struct {
    const char* name;
    std::function<void()> prepare;
    fs::path destination;
    std::vector<PwxFolderSelection> selections;
    std::string error;
  } cases[] = {
      {"empty output folder", {}, "", {{0, {}}}, "Output directory is empty."},
      {"empty selection list", {}, scratch() / "empty-selection", {}, "No messages to export."},
      {"destination is a file",
       {},
       scratch() / "plain" / "file",
       {{0, {}}},
       "Cannot write into " + (scratch() / "plain" / "file").string() + ": it is not a folder."},
      {"destination below a file",
       {},
       scratch() / "plain" / "file" / "out",
       {{0, {}}},
       "Cannot create folder " + (scratch() / "plain" / "file" / "out").string() + ": " +
           (scratch() / "plain" / "file").string() + " is not a folder."},
      {"nothing passes the rules",
       {},
       scratch() / "no-match",
       {{inbox, {}}, {99, {}}},
       "No attachments extracted."},
      {"the last failed folder's text",
       [&] {
         mailbox_.folders[inbox].unopenable = true;
         mailbox_.folders[sent].unopenable = true;
       },
       scratch() / "folders-fail",
       {{inbox, {}}, {sent, {}}},
       "Folder item unavailable."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // prepare changes the mailbox for good, so the case that marks both folders unopenable has to
    // come last.
    if (c.prepare) c.prepare();
    EXPECT_FALSE(Export(c.destination, c.selections));
    EXPECT_EQ(GetLastEngineError(), c.error);
    EXPECT_EQ(written_, 0);
  }
  // A selection list found empty fails before the destination is created.
  EXPECT_FALSE(fs::exists(scratch() / "empty-selection")) << "nothing is created before the checks";
  // Only the last case reaches the folders, logging each failed folder's index with its text; the
  // earlier cases fail before any folder is opened.
  EXPECT_EQ(LogLinesTagged("pwx_folder_fail"),
            (std::vector<std::string>{"1 Folder item unavailable.", "2 Folder item unavailable."}));

  archive_.Close();
  // After Close the export fails before making the destination.
  EXPECT_FALSE(Export(scratch() / "closed", {{0, {}}}));
  EXPECT_STREQ(GetLastEngineError(), "PST archive is not open.");
  EXPECT_EQ(written_, 0);
  EXPECT_FALSE(fs::exists(scratch() / "closed"));
}

// A destination that cannot be made on a read-only disk names its folder and the cause.
TEST_F(AttachmentExportTest, ADestinationOnAReadOnlyDiskIsNamedWithItsCause) {
  mailbox_.folders[0].messages = {MakeMail("m", 0, {MakeAttachment("f", std::string(30000, 'f'))})};
  ASSERT_TRUE(Open()) << error_;
  // A 64 KiB tmpfs mounted read-only; when it cannot be mounted the test is skipped with the
  // reason.
  testsupport::SmallTmpfs readOnly(scratch() / "read-only", 64 * 1024, true);
  if (!readOnly.mounted()) GTEST_SKIP() << "no read-only file system for the test: " << readOnly.reason();
  EXPECT_FALSE(Export(readOnly.path() / "out" / "attachments", {{0, {}}}));
  // The error names the first folder that could not be made, ".../out", and not the destination
  // ".../out/attachments".
  EXPECT_EQ(GetLastEngineError(),
            "Cannot create folder " + (readOnly.path() / "out").string() + ": Read-only file system.");
  EXPECT_EQ(written_, 0);
}

TEST_F(AttachmentExportTest, ALibraryThatCannotReadAttachmentsFailsEveryFolder) {
  mailbox_.folders[0].messages = {MakeMail("m", 0, {MakeAttachment("f", "data")})};
  // With the attachment read function set to null, the export fails with the text saying
  // attachments cannot be read.
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_attachment_data_read_buffer = nullptr; }))
      << error_;
  EXPECT_FALSE(Export(scratch() / "out", {{0, {}}}));
  EXPECT_STREQ(GetLastEngineError(), "This libpff build does not support reading attachments.");
}

}  // namespace
