// The archive reader on the real mailboxes, checked against what pffexport sees in them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "mail/archive/pst_archive.h"
#include "mail/helpers/wide_text.h"
#include "tests/mail/support/pffexport_reference.h"
#include "tests/mail/support/mailbox_under_test.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace fs = std::filesystem;
using brantic::PstMessageInfo;
using testsupport::PffexportReference;
using testsupport::ReferenceMail;

namespace {

// Fixture folder path comes from a build-time macro; every fixture file name in kMailboxes and the
// failure tests is joined onto it.
const fs::path kFixtures = TAMBLET_FIXTURE_DIR;

// One parameter row of MailboxTest: folders is the expected size of the folder table including the
// root, and mails the number of e-mail rows that paging must yield over all folders together.
struct Mailbox {
  const char* name;  // for test names
  const char* file;  // a fixture; null for a mailbox written from kGeneratedRecipe
  std::size_t folders;
  std::size_t mails;
  // Whether display-to is checked against its stored value, which takes a slow value dump;
  // otherwise against the To recipients' names (the OST files keep the two the same; the
  // Enron set does not: "lokay  michelle" against "Lokay  Michelle").
  bool dumpValues;
  // Whether a lazy open reads the folder table from the node database.
  bool nodeDatabase;
};

// Each row becomes one instantiation of every MailboxTest case, named by its name field; the
// folder and mail counts are checked directly, apart from the comparison with the reference
// reading.
const Mailbox kMailboxes[] = {
    {"EnronPst", "enron.pst", 11, 71, true, true},
    {"TestOst", "pstextractortest@outlook.com.ost", 57, 8, false, true},
    {"TestPdfOst", "pstextractortestpdf@outlook.com.ost", 53, 2, false, true},
    {"Generated", nullptr, 10, 135, false, true},
};

// Nested folders in many scripts, e-mail beside appointments, attached messages.
const pstwriter::GeneratorRecipe kGeneratedRecipe{11, 6, 150, 3, 2000, true};

// Lets googletest print a parameter by its name in failure messages instead of dumping the
// struct's bytes.
void PrintTo(const Mailbox& mailbox, std::ostream* out) { *out << mailbox.name; }

// The text of "kv_pst_open.log" in the runtime folder's private temporary folder.
std::string OpenLogText(const testsupport::ScratchRuntimeFolder& runtime) {
  // Read in binary so the log's "\r\n" line ends reach the regex in the lazy-open test unchanged.
  std::ifstream in(runtime.PrivateFolder() / "kv_pst_open.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each case opens the parameter's mailbox into archive_ and compares it with a pffexport reading
// of the same file, taken once in SetUp.
class MailboxTest : public ::testing::TestWithParam<Mailbox> {
 protected:
  void SetUp() override {
    // The recipe and scratch folder are passed so the row with a null file can be written there; a
    // path that still does not exist skips the case instead of failing it.
    mailbox_ = testsupport::MailboxUnderTest(kFixtures, GetParam().file, kGeneratedRecipe, scratch_.path());
    if (!fs::exists(mailbox_)) GTEST_SKIP() << "fixture missing: " << mailbox_;
    // dumpValues is passed on so the slow value dump is taken only for rows whose display-to is
    // compared with its stored value.
    auto reference =
        testsupport::ReadWithPffexport(mailbox_, scratch_.path(), GetParam().dumpValues);
    if (!reference) GTEST_SKIP() << "pffexport is not available";
    reference_ = std::move(*reference);
    // ExpectRows compares attachmentCount with the reference, so every archive in this suite is
    // asked to count attachments.
    archive_.countAttachments = true;
  }

  // Our folder index of each export folder: the root first, then pffexport's walk order,
  // which is ours too.
  std::map<fs::path, int32_t> FolderIndexByExportFolder() const {
    // The root maps to 0 and reference folder i to i + 1; the third folder pffexport lists gets
    // index 3.
    std::map<fs::path, int32_t> indices{{reference_.rootFolder, 0}};
    for (std::size_t i = 0; i < reference_.folders.size(); ++i) {
      indices[reference_.folders[i].folder] = static_cast<int32_t>(i + 1);
    }
    return indices;
  }

  // Asserts that the table is the root followed by the reference folders in the same order, with
  // each path built from its parent's path; a folder named Inbox under the root must have the path
  // "(folder)\Inbox".
  void ExpectFolderTable(const PstArchive& archive) const {
    ASSERT_EQ(archive.folders.size(), reference_.folders.size() + 1);
    const PstFolderInfo& root = archive.folders[0];
    EXPECT_EQ(root.index, 0);
    EXPECT_EQ(root.parentIndex, -1);
    EXPECT_EQ(root.ordinal, 0);
    EXPECT_EQ(root.name, L"(folder)");  // the root folder has no name in these files
    EXPECT_EQ(root.path, root.name);
    const auto indices = FolderIndexByExportFolder();
    for (std::size_t i = 0; i < reference_.folders.size(); ++i) {
      const testsupport::ReferenceFolder& expected = reference_.folders[i];
      const PstFolderInfo& folder = archive.folders[i + 1];
      SCOPED_TRACE(expected.folder.string());
      // std::map::at throws for a parent folder that is not in the map, which fails the case
      // instead of comparing against a wrong parent.
      const int32_t parent = indices.at(expected.parentFolder);
      EXPECT_EQ(folder.index, static_cast<int32_t>(i + 1));
      EXPECT_EQ(folder.parentIndex, parent);
      EXPECT_EQ(folder.name, Utf8ToWide(expected.name));
      EXPECT_EQ(folder.path, archive.folders[parent].path + L"\\" + Utf8ToWide(expected.name));
      EXPECT_EQ(folder.ordinal, expected.ordinal);
      EXPECT_EQ(folder.identifier, expected.identifier);
      EXPECT_EQ(folder.failedSubFolders, 0);
    }
  }

  // The e-mail items of the folders; pffexport also lists the attached messages inside them.
  std::size_t FolderMails() const {
    // A mail counts only if its parent folder is one of the table's folders, so entries whose
    // parent is not such a folder are left out of the total.
    const auto indices = FolderIndexByExportFolder();
    return std::count_if(reference_.mails.begin(), reference_.mails.end(),
                         [&](const ReferenceMail& mail) { return indices.count(mail.parentFolder) != 0; });
  }

  int32_t ExpectedItems(int32_t folderIndex) const {
    // Index 0 reads the reference's root count; other indices use the same shift by one as
    // FolderIndexByExportFolder.
    return folderIndex == 0 ? reference_.rootItems : reference_.folders[folderIndex - 1].items;
  }

  // The mails keep the reference's order, and ExpectRows compares them position by position, so
  // the archive's rows must come in pffexport's order.
  std::vector<ReferenceMail> ExpectedMails(int32_t folderIndex) const {
    const fs::path folder =
        folderIndex == 0 ? reference_.rootFolder : reference_.folders[folderIndex - 1].folder;
    std::vector<ReferenceMail> mails;
    for (const ReferenceMail& mail : reference_.mails) {
      if (mail.parentFolder == folder) mails.push_back(mail);
    }
    return mails;
  }

  void ExpectRows(const PstArchive& archive, int32_t folderIndex) const {
    const std::vector<ReferenceMail> expected = ExpectedMails(folderIndex);
    // The returned values index archive.messages; at() below throws on an index outside it.
    const std::vector<int32_t> indices = archive.GetFolderMessageIndices(folderIndex);
    ASSERT_EQ(indices.size(), expected.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const PstMessageInfo& row = archive.messages.at(indices[i]);
      const ReferenceMail& mail = expected[i];
      SCOPED_TRACE(mail.subject);
      EXPECT_EQ(row.folderIndex, folderIndex);
      EXPECT_EQ(row.messageIndex, mail.position);
      EXPECT_EQ(row.sourceKind, brantic::kSourceSubMessage);
      EXPECT_TRUE(brantic::IsMailItemType(row.itemType));
      EXPECT_EQ(row.identifier, mail.identifier);
      EXPECT_EQ(row.subject, mail.subject);
      EXPECT_EQ(row.senderName, mail.senderName);
      EXPECT_EQ(row.senderAddress, mail.senderAddress);
      EXPECT_EQ(row.displayTo, mail.displayTo);
      EXPECT_EQ(row.size, mail.size);
      EXPECT_EQ(row.deliveryTime, mail.deliveryTime);
      EXPECT_EQ(row.hasAttachments, mail.hasAttachments);
      // A mail without attachments must report zero, whatever attachment count the reference gives
      // for it.
      EXPECT_EQ(row.attachmentCount, mail.hasAttachments ? mail.attachmentCount : 0);
      EXPECT_FALSE(row.fromVirtualFolder);
      EXPECT_EQ(row.flags, 0u);
    }
  }

  fs::path mailbox_;
  testsupport::ScratchRuntimeFolder scratch_;
  PffexportReference reference_;
  PstArchive archive_;
  std::string error_;
};

// Lazy open: without the node database each folder's count is -1 until GetFolderMessageCount takes
// it, and no folder is marked complete until its rows are loaded.
TEST_P(MailboxTest, LazyOpenBuildsTheFolderTableAndCountsOnDemand) {
  ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
  EXPECT_TRUE(error_.empty());
  EXPECT_TRUE(archive_.isOpen);
  EXPECT_EQ(archive_.path, mailbox_);
  EXPECT_FALSE(archive_.isCorrupted);
  EXPECT_EQ(archive_.folders.size(), GetParam().folders);
  ExpectFolderTable(archive_);
  // The node database knows every count at once and leaves the library's file unopened.
  const bool fromNodeDatabase = GetParam().nodeDatabase;
  EXPECT_EQ(archive_.nodeDatabase != nullptr, fromNodeDatabase);
  EXPECT_EQ(archive_.file == nullptr, fromNodeDatabase);
  for (int32_t i = 0; i < static_cast<int32_t>(archive_.folders.size()); ++i) {
    EXPECT_EQ(archive_.folders[i].messageCount, fromNodeDatabase ? ExpectedItems(i) : -1) << i;
    EXPECT_FALSE(archive_.folders[i].complete);
  }

  for (int32_t i = 0; i < static_cast<int32_t>(archive_.folders.size()); ++i) {
    EXPECT_EQ(archive_.GetFolderMessageCount(i), ExpectedItems(i)) << i;
    EXPECT_EQ(archive_.folders[i].messageCount, ExpectedItems(i));
  }
  // Counting on demand still leaves the library's file unopened when the node database already
  // knew every count.
  EXPECT_EQ(archive_.file == nullptr, fromNodeDatabase);

  // regex_match must cover the whole log, so exactly one line with its "\r\n", lazy=1 and the
  // folder count is accepted; a second line fails the match.
  const std::regex line(R"(prewarm=\d+ms file_open=\d+ms LoadTree=\d+ms folders=(\d+) lazy=1\r\n)");
  std::smatch match;
  const std::string log = OpenLogText(scratch_);
  ASSERT_TRUE(std::regex_match(log, match, line)) << log;
  EXPECT_EQ(std::stoul(match[1]), archive_.folders.size());
}

// Each page starts at the loaded count and asks for 100 positions: a folder of 250 gives next
// values 100, 200 and 250, in 3 pages, which is also the limit 1 + 250 / 100.
TEST_P(MailboxTest, PagesOfHundredPositionsGiveEveryMailOnceInOrder) {
  ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;

  std::size_t rows = 0;
  for (int32_t folder = 0; folder < static_cast<int32_t>(archive_.folders.size()); ++folder) {
    const int32_t count = archive_.GetFolderMessageCount(folder);
    int32_t pages = 0;
    while (!archive_.IsFolderFullyLoaded(folder)) {
      const int32_t start = archive_.GetLoadedMessageCount(folder);
      std::vector<PstMessageInfo> page;
      // Starts at -1 so a call that does not set next fails the EXPECT below.
      int32_t next = -1;
      ASSERT_TRUE(archive_.LoadMessagePage(folder, start, 100, next, page, error_, true)) << error_;
      EXPECT_EQ(next, std::min(start + 100, count));
      EXPECT_LE(page.size(), 100u);
      // Appending is what raises the loaded count; without it start would not move and the page
      // limit would stop the loop.
      archive_.AppendMessagePage(folder, page, next);
      ASSERT_LE(++pages, 1 + count / 100) << "paging does not end";
    }
    EXPECT_EQ(archive_.GetLoadedMessageCount(folder), count);
    ExpectRows(archive_, folder);
    rows += archive_.GetFolderMessageIndices(folder).size();
  }
  archive_.ReleaseFolderCursor();
  EXPECT_EQ(archive_.cursorItem, nullptr);
  // Rows must match both the reference count and the parameter's count, and messages.size() shows
  // that no row was stored twice.
  EXPECT_EQ(rows, FolderMails());
  EXPECT_EQ(archive_.messages.size(), FolderMails());
  EXPECT_EQ(rows, GetParam().mails);
}

TEST_P(MailboxTest, LoadAllFolderMessagesFillsEveryFolder) {
  ASSERT_TRUE(archive_.Open(mailbox_, error_, true)) << error_;
  for (int32_t folder = 0; folder < static_cast<int32_t>(archive_.folders.size()); ++folder) {
    ASSERT_TRUE(archive_.LoadAllFolderMessages(folder, error_)) << error_;
    EXPECT_TRUE(archive_.IsFolderFullyLoaded(folder));
    ExpectRows(archive_, folder);
  }
}

// Non-lazy open with counting first: every folder is complete with its rows in place while
// loadedCount stays 0, and the totals equal the sum of the item counts.
TEST_P(MailboxTest, NonLazyOpenFillsCountsAndRowsDuringTheWalk) {
  archive_.countFoldersFirst = true;
  ASSERT_TRUE(archive_.Open(mailbox_, error_, false)) << error_;
  ExpectFolderTable(archive_);
  int64_t items = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(archive_.folders.size()); ++i) {
    EXPECT_EQ(archive_.folders[i].messageCount, ExpectedItems(i));
    EXPECT_TRUE(archive_.folders[i].complete);
    EXPECT_EQ(archive_.folders[i].loadedCount, 0);
    EXPECT_EQ(archive_.folders[i].unreadableMessages, 0);
    ExpectRows(archive_, i);
    items += ExpectedItems(i);
  }
  EXPECT_EQ(archive_.folderTotal, static_cast<int32_t>(archive_.folders.size()));
  EXPECT_EQ(archive_.totalMessages, items);
  EXPECT_EQ(archive_.visitedMessages, items);
  EXPECT_NE(OpenLogText(scratch_).find(" lazy=0\r\n"), std::string::npos);
}

// The lambda names each instantiation after its row, e.g.
// RealMailboxes/MailboxTest.LoadAllFolderMessagesFillsEveryFolder/TestOst.
INSTANTIATE_TEST_SUITE_P(RealMailboxes, MailboxTest, ::testing::ValuesIn(kMailboxes),
                         [](const ::testing::TestParamInfo<Mailbox>& info) {
                           return info.param.name;
                         });

// Failures that real files produce, with the real library.
class OpenFailureTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path file = scratch_.path() / name;
    // Binary mode keeps the bytes exactly as given, including the cut-short head copied from the
    // fixture.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  fs::path Folder(const std::string& name) {
    const fs::path folder = scratch_.path() / name;
    fs::create_directory(folder);
    return folder;
  }
  // A reader that opened it would wait for a writer.
  fs::path Pipe(const std::string& name) {
    const fs::path pipe = scratch_.path() / name;
    // mkfifo makes a named pipe; the test expects Open to refuse it as not a file, so the case
    // ends instead of waiting for a writer.
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    return pipe;
  }

  testsupport::ScratchRuntimeFolder scratch_;
};

// Each case first opens the real fixture, then the failing open must leave the archive closed and
// emptied and replace the "stale" error with its own text.
TEST_F(OpenFailureTest, EveryFailureLeavesTheArchiveClosedWithItsText) {
  const fs::path enron = kFixtures / "enron.pst";
  if (!fs::exists(enron)) GTEST_SKIP() << "fixture missing";
  std::ifstream in(enron, std::ios::binary);
  // The first 600 bytes of the fixture become a copy whose header names a larger size than the
  // file has.
  std::string head(600, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));

  const struct {
    fs::path path;
    const char* error;
  } cases[] = {
      {"", "PST path empty."},
      {scratch_.path() / "missing.pst", "PST file not found."},
      {Write("notes.pst", "These are plain notes, not a mailbox.\n"),
       "Not a valid PST/OST file (invalid format signature)."},
      {Write("head.pst", head), "Cannot open the file: it is cut short (600 bytes of the 13984768 its header names)."},
      {Folder("folder.pst"), "PST path is not a file."},
      {Pipe("pipe.pst"), "PST path is not a file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    PstArchive archive;
    std::string error = "stale";
    ASSERT_TRUE(archive.Open(enron, error, true)) << error;
    EXPECT_FALSE(archive.Open(c.path, error, true));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(archive.isOpen);
    EXPECT_TRUE(archive.path.empty());
    EXPECT_TRUE(archive.folders.empty());
    EXPECT_TRUE(archive.messages.empty());
    EXPECT_EQ(archive.file, nullptr);
    EXPECT_EQ(archive.nodeDatabase, nullptr);
  }
  // Only the successful opens left a line.
  const std::string log = OpenLogText(scratch_);
  // Each of the six cases opened the fixture successfully once, giving six lines; none of the
  // failing opens added one.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
}

// A never-opened archive answers every query from its empty state: counts 0, fully loaded, paging
// and loading refused, and next left at the requested start of 7.
TEST_F(OpenFailureTest, ClosedArchiveAnswersWithoutTheLibrary) {
  PstArchive archive;
  archive.Close();
  EXPECT_FALSE(archive.isOpen);
  EXPECT_EQ(archive.GetFolderMessageCount(0), 0);
  EXPECT_EQ(archive.GetLoadedMessageCount(0), 0);
  EXPECT_TRUE(archive.IsFolderFullyLoaded(0));
  EXPECT_TRUE(archive.GetFolderMessageIndices(0).empty());
  std::vector<PstMessageInfo> page;
  int32_t next = -1;
  std::string error;
  EXPECT_FALSE(archive.LoadMessagePage(0, 7, 100, next, page, error, true));
  EXPECT_EQ(error, "Invalid folder index.");
  EXPECT_EQ(next, 7);
  EXPECT_FALSE(archive.LoadAllFolderMessages(0, error));
  EXPECT_EQ(error, "Invalid folder index.");
  EXPECT_EQ(archive.AppendMessagePage(0, page, 3), 0);
  // A non-null dummy is stored first so the test sees OpenFolderItem set the item back to null.
  LibpffItem* item = reinterpret_cast<LibpffItem*>(1);
  EXPECT_FALSE(archive.OpenFolderItem(0, &item));
  EXPECT_EQ(item, nullptr);
}

}  // namespace
