// The archive over a fake libpff table: failing opens, unusual and damaged folder trees,
// broken ordinal chains, row fields and page limits.
#include <gtest/gtest.h>

#include <fstream>

#include "mail/archive/damage_flags.h"
#include "mail/pff/guarded_fault_report.h"
#include "mail/pff/message_property_ids.h"
#include "mail/archive/pst_archive.h"
#include "tests/mail/support/fake_pff_mailbox.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace fs = std::filesystem;
using brantic::PstMessageInfo;
using testsupport::AddFolder;
using testsupport::FakeFolder;
using testsupport::FakeMailbox;
using testsupport::FakeMessage;

namespace {

using namespace brantic;

// A message whose only string property is its subject, with the identifier given, or zero by
// default.
FakeMessage Mail(const std::string& subject, uint32_t identifier = 0) {
  FakeMessage message;
  message.identifier = identifier;
  message.strings[kPropertySubject] = subject;
  return message;
}

// A message of type 2. The page tests expect it to use up a position without giving a row.
FakeMessage Calendar() {
  FakeMessage message;
  message.type = 2;  // appointment
  return message;
}

// Each test gets a 4096-byte file on disk to open, while the FakeLibpff set up by Open answers the
// library calls from mailbox_.
class FakeArchiveTest : public ::testing::Test {
 protected:
  FakeArchiveTest() {
    std::ofstream(file_) << std::string(4096, 'x');
  }

  // Opens the mailbox through the fake library; `adjust` may clear optional entries.
  bool Open(const std::function<void(LibpffApi&)>& adjust = {}, bool lazy = true) {
    // emplace destroys any earlier fake, so each call gets a fresh library over the current
    // mailbox_, with adjust applied to its function table.
    fake_.emplace(mailbox_, adjust);
    return archive_.Open(file_, error_, lazy);
  }

  // Close runs first so the counters show only what the archive left open. The leak checks are
  // skipped after a fault because the archive then makes no more library calls (callsAfterFault
  // stays 0), so it cannot release its items.
  void TearDown() override {
    archive_.Close();
    if (fake_ && !fake_->counters().faultRaised) {
      EXPECT_EQ(fake_->counters().liveItems, 0) << "libpff items left open";
      EXPECT_EQ(fake_->counters().liveFiles, 0) << "libpff file left open";
    }
  }

  std::vector<std::string> LogLinesTagged(const std::string& tag) const {
    return log_.LinesTagged(tag);
  }

  // The ASSERT leaves only this helper, so the calling test goes on after a wrong line count.
  void ExpectOnlyLogLine(const std::string& tag, const std::string& text) const {
    const std::vector<std::string> lines = LogLinesTagged(tag);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], text);
  }

  // Expects the load to succeed, reporting error_ if not; next receives the position after the
  // page. keepOpen defaults to true, which leaves the folder cursor open for the following page.
  std::vector<PstMessageInfo> Page(int32_t folder, int32_t start, int32_t maximum, int32_t& next,
                                   bool keepOpen = true) {
    std::vector<PstMessageInfo> page;
    EXPECT_TRUE(archive_.LoadMessagePage(folder, start, maximum, next, page, error_, keepOpen))
        << error_;
    return page;
  }

  // Loads a page and appends it as the window's thread does; the first row's cache index.
  int32_t LoadAndAppend(int32_t folder, int32_t start, int32_t maximum) {
    int32_t next = 0;
    const std::vector<PstMessageInfo> page = Page(folder, start, maximum, next);
    // Returns the cache index of the page's first row, and adds the page to the folder's loaded
    // rows as the window's thread does.
    return archive_.AppendMessagePage(folder, page, next);
  }

  // scratch_ is declared before file_, so its path exists when file_ is built from it.
  testsupport::ScratchRuntimeFolder scratch_;
  testsupport::PstLogCapture log_;
  fs::path file_ = scratch_.path() / "mailbox.pst";
  FakeMailbox mailbox_;
  // Empty until Open is called; TearDown's leak checks run only once it is set.
  std::optional<testsupport::FakeLibpff> fake_;
  PstArchive archive_;
  std::string error_;
};

// Each case damages a fresh mailbox or clears a library entry, then checks the exact error text
// and that no file or item stays open. The fixed text covers an open that fails without any
// library text, including when the signature check or the error printer is missing. None of these
// opens writes the open log.
TEST_F(FakeArchiveTest, FailedOpensGiveTheirTextAndLeaveNothingOpen) {
  const std::string fixedText =
      "Cannot open PST file. The file may use an unsupported format version, be encrypted, or be "
      "corrupt.";
  const struct {
    const char* name;
    std::function<void(FakeMailbox&)> damage;
    std::function<void(LibpffApi&)> adjust;
    std::string error;
  } cases[] = {
      {"signature says no",
       [](FakeMailbox& m) { m.signature = 0; },
       {},
       "Not a valid PST/OST file (invalid format signature)."},
      {"no signature test, open fails",
       [](FakeMailbox& m) {
         m.signature = 0;
         m.openFails = true;
       },
       [](LibpffApi& api) { api.libpff_check_file_signature_wide = nullptr; }, fixedText},
      {"initialize fails",
       [](FakeMailbox& m) { m.initializeFails = true; },
       {},
       "libpff_file_initialize failed."},
      {"open fails with the library's text",
       [](FakeMailbox& m) {
         m.openFails = true;
         m.openErrorText = "libpff_file_open: unsupported format";
       },
       {},
       "libpff_file_open: unsupported format"},
      {"open fails without a text", [](FakeMailbox& m) { m.openFails = true; }, {}, fixedText},
      {"open fails, no error printer",
       [](FakeMailbox& m) {
         m.openFails = true;
         m.openErrorText = "not shown";
       },
       [](LibpffApi& api) { api.libpff_error_sprint = nullptr; }, fixedText},
      {"no root folder", [](FakeMailbox& m) { m.noRoot = true; }, {}, "No root folder in PST."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMailbox mailbox;
    c.damage(mailbox);
    testsupport::FakeLibpff fake(mailbox, c.adjust);
    PstArchive archive;
    std::string error;
    EXPECT_FALSE(archive.Open(file_, error, true));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(archive.isOpen);
    EXPECT_TRUE(archive.folders.empty());
    EXPECT_EQ(fake.counters().liveFiles, 0);
    EXPECT_EQ(fake.counters().liveItems, 0);
  }
  EXPECT_FALSE(fs::exists(scratch_.PrivateFolder() / "kv_pst_open.log"));
}

// A signature check that reports an error (-1) lets the open go on, unlike one that answers no
// (0).
TEST_F(FakeArchiveTest, SignatureErrorStillOpens) {
  mailbox_.signature = -1;
  EXPECT_TRUE(Open()) << error_;
}

// Folders are recorded depth first with the root at index 0. An unnamed folder becomes noname_
// plus its identifier in eight hex digits, or (folder) when the identifier is zero, as for the
// root here. ordinal is the position among siblings, and duplicate names are kept.
// folderByIdentifier holds only non-zero identifiers, and orphanItems comes through as
// orphanItemCount.
TEST_F(FakeArchiveTest, FolderNamesPathsAndIdentifiers) {
  const int inbox = AddFolder(mailbox_, 0, "Inbox", 0x21);
  AddFolder(mailbox_, inbox, "", 0x1234);
  AddFolder(mailbox_, inbox, "", 0);
  AddFolder(mailbox_, 0, "Inbox", 0x22);
  mailbox_.orphanItems = 3;
  ASSERT_TRUE(Open()) << error_;

  ASSERT_EQ(archive_.folders.size(), 5u);
  const struct {
    const wchar_t* name;
    const wchar_t* path;
    int32_t parent;
    int32_t ordinal;
    uint32_t identifier;
  } expected[] = {
      {L"(folder)", L"(folder)", -1, 0, 0},
      {L"Inbox", L"(folder)\\Inbox", 0, 0, 0x21},
      {L"noname_00001234", L"(folder)\\Inbox\\noname_00001234", 1, 0, 0x1234},
      {L"(folder)", L"(folder)\\Inbox\\(folder)", 1, 1, 0},
      {L"Inbox", L"(folder)\\Inbox", 0, 1, 0x22},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const PstFolderInfo& folder = archive_.folders[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(folder.index, static_cast<int32_t>(i));
    EXPECT_EQ(folder.name, expected[i].name);
    EXPECT_EQ(folder.path, expected[i].path);
    EXPECT_EQ(folder.parentIndex, expected[i].parent);
    EXPECT_EQ(folder.ordinal, expected[i].ordinal);
    EXPECT_EQ(folder.identifier, expected[i].identifier);
    EXPECT_TRUE(folder.checked);
    EXPECT_EQ(folder.messageCount, -1);
  }
  EXPECT_EQ(archive_.folderByIdentifier.at(0x21), 1);
  EXPECT_EQ(archive_.folderByIdentifier.at(0x22), 4);
  EXPECT_EQ(archive_.folderByIdentifier.count(0), 0u);
  EXPECT_EQ(archive_.orphanItemCount, 3);
}

// Without the identifier entry, every unnamed folder is called (folder), identifiers read as zero
// and the map stays empty.
TEST_F(FakeArchiveTest, WithoutIdentifiersUnnamedFoldersAreCalledFolder) {
  AddFolder(mailbox_, 0, "", 0x1234);
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_item_get_identifier = nullptr; })) << error_;
  ASSERT_EQ(archive_.folders.size(), 2u);
  EXPECT_EQ(archive_.folders[1].name, L"(folder)");
  EXPECT_EQ(archive_.folders[1].identifier, 0u);
  EXPECT_TRUE(archive_.folderByIdentifier.empty());
}

// Both names carry a declared size the read cannot honour, so each folder falls back to its
// noname_ form.
TEST_F(FakeArchiveTest, NameThatCannotBeReadAsDeclaredCountsAsUnnamed) {
  const int huge = AddFolder(mailbox_, 0, "Huge", 0x40);
  mailbox_.folders[huge].declaredNameSize = std::size_t{1}
                                            << 40;  // beyond the file: never allocated
  const int shortRead = AddFolder(mailbox_, 0, "Longer than declared", 0x41);
  mailbox_.folders[shortRead].declaredNameSize = 4;  // the read does not fit and fails
  ASSERT_TRUE(Open()) << error_;
  ASSERT_EQ(archive_.folders.size(), 3u);
  EXPECT_EQ(archive_.folders[1].name, L"noname_00000040");
  EXPECT_EQ(archive_.folders[2].name, L"noname_00000041");
}

// The unopenable folder and everything below it are dropped and counted once on the parent. Fine
// keeps ordinal 1, so ordinals follow the library's sub-folder positions, not table order.
TEST_F(FakeArchiveTest, UnopenableSubFolderIsCountedAndItsSubtreeMissing) {
  const int broken = AddFolder(mailbox_, 0, "Broken", 0x21);
  AddFolder(mailbox_, broken, "Below", 0x22);
  AddFolder(mailbox_, 0, "Fine", 0x23);
  mailbox_.folders[broken].unopenable = true;
  ASSERT_TRUE(Open()) << error_;
  ASSERT_EQ(archive_.folders.size(), 2u);
  EXPECT_EQ(archive_.folders[1].name, L"Fine");
  EXPECT_EQ(archive_.folders[1].ordinal, 1);
  EXPECT_EQ(archive_.folders[0].failedSubFolders, 1);
}

// 600 levels are built, but only the root and 512 levels below it are recorded. The folder at
// index 512 counts its skipped child as one failed sub-folder, and one tree line names that child.
TEST_F(FakeArchiveTest, DeepNestingStopsAtTheDepthCap) {
  int parent = 0;
  for (uint32_t level = 1; level <= 600; ++level)
    parent = AddFolder(mailbox_, parent, "Level", 0x100 + level);
  ASSERT_TRUE(Open()) << error_;
  ASSERT_EQ(archive_.folders.size(), 513u);  // the root and 512 levels below it
  EXPECT_EQ(archive_.folders.back().failedSubFolders, 1);
  EXPECT_EQ(archive_.folders[511].failedSubFolders, 0);
  ExpectOnlyLogLine("tree",
                    "folder_index=512 ordinal=0 nid=0x00000301 - sub-folder skipped: nested deeper "
                    "than 512 folders");
}

// B lists A again as its first sub-folder. That entry is skipped and counted on B, as its
// identifier matches an enclosing folder, and C, listed after it, is still recorded with the full
// path.
TEST_F(FakeArchiveTest, IdentifierCycleIsRefused) {
  const int a = AddFolder(mailbox_, 0, "A", 0x21);
  const int b = AddFolder(mailbox_, a, "B", 0x22);
  mailbox_.folders[b].subFolders.push_back(a);  // B lists its own parent as a sub-folder
  AddFolder(mailbox_, b, "C", 0x23);
  ASSERT_TRUE(Open()) << error_;
  ASSERT_EQ(archive_.folders.size(), 4u);
  EXPECT_EQ(archive_.folders[3].path, L"(folder)\\A\\B\\C");
  EXPECT_EQ(archive_.folders[2].failedSubFolders, 1);
  ExpectOnlyLogLine("tree",
                    "folder_index=2 ordinal=0 nid=0x00000021 - sub-folder skipped: identifier "
                    "repeats an enclosing folder");
}

// A fault while reading Damaged's sub-folder count ends the walk. The folders recorded up to
// Damaged stay, while Below and After are never read. The archive is then marked faulted, so a
// later page load fails with kLibraryFaultedText without calling the library.
TEST_F(FakeArchiveTest, FaultInTheWalkKeepsWhatWasRecordedAndReadsNothingMore) {
  const int first = AddFolder(mailbox_, 0, "First", 0x21);
  AddFolder(mailbox_, first, "Child", 0x22);
  const int damaged = AddFolder(mailbox_, 0, "Damaged", 0x23);
  AddFolder(mailbox_, damaged, "Below", 0x24);
  AddFolder(mailbox_, 0, "After", 0x25);
  mailbox_.folders[damaged].faultOnSubFolderCount = true;
  mailbox_.folders[damaged].messages = {Mail("kept")};
  // The guarded fault count is shared by the whole process, so the test compares against its value
  // from before the open.
  const uint32_t faults = GetGuardedFaultCount();
  ASSERT_TRUE(Open()) << error_;
  EXPECT_EQ(fake_->counters().callsAfterFault, 0);
  EXPECT_EQ(GetGuardedFaultCount(), faults + 1);

  ASSERT_EQ(archive_.folders.size(), 4u);
  EXPECT_EQ(archive_.folders[3].path, L"(folder)\\Damaged");
  EXPECT_EQ(archive_.folders[0].failedSubFolders, 0);
  // A step and code is logged once per process: only the process's first fault logs here.
  const std::vector<std::string> lines = LogLinesTagged("seh");
  EXPECT_LE(lines.size(), 1u);
  // The single log line is certain only when no earlier fault in the process used up the
  // once-per-process log.
  if (faults == 0) {
    EXPECT_EQ(lines.size(), 1u);
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line,
              "survived a structural exception 0xc0000005 in tree_walk - the damaged item was "
              "skipped");
  }
  // The folders that were recorded stay, but the file is no longer read.
  EXPECT_TRUE(archive_.IsLibraryFaulted());
  std::vector<PstMessageInfo> page;
  int32_t next = 0;
  EXPECT_FALSE(archive_.LoadMessagePage(3, 0, 100, next, page, error_, false));
  EXPECT_EQ(error_, kLibraryFaultedText);
  EXPECT_EQ(fake_->counters().callsAfterFault, 0);
}

// A fault while reading the root's name fails the open with an empty error text and leaves the
// archive closed.
TEST_F(FakeArchiveTest, FaultBeforeAnyFolderFailsTheOpenWithoutText) {
  mailbox_.folders[0].faultOnName = true;
  AddFolder(mailbox_, 0, "Never", 0x21);
  const uint32_t faults = GetGuardedFaultCount();
  EXPECT_FALSE(Open());
  EXPECT_EQ(error_, "");
  EXPECT_FALSE(archive_.isOpen);
  EXPECT_EQ(GetGuardedFaultCount(), faults + 1);
}

// The fifth sub-folder of the first sub-folder of the root's second sub-folder.
class BrokenChainTest : public FakeArchiveTest {
 protected:
  // Builds the chain root, Second, Inner, Target, so Target's ordinals from the top are 1, 0 and
  // 4.
  BrokenChainTest() {
    AddFolder(mailbox_, 0, "First", 0x21);
    const int second = AddFolder(mailbox_, 0, "Second", 0x22);
    const int inner = AddFolder(mailbox_, second, "Inner", 0x23);
    for (int i = 0; i < 4; ++i) AddFolder(mailbox_, inner, "Sibling", 0x30 + i);
    target_ = AddFolder(mailbox_, inner, "Target", 0x40);
    mailbox_.folders[target_].messages = {Mail("one"), Mail("two")};
    inner_ = inner;
  }

  // The target's position in the table: root, First, Second, Inner, four siblings, Target.
  static constexpr int32_t kTargetIndex = 8;
  // Indices into mailbox_.folders, so that a test can edit Inner's sub-folder list after the open.
  int target_ = 0;
  int inner_ = 0;
};

// Removing Inner's first sub-folder after the open leaves ordinal 4 with nothing behind it. The
// archive then finds the folder by its identifier; the count and the page each do so and log once,
// giving two lines.
TEST_F(BrokenChainTest, FolderIsReachedByIdentifierWhenItsOrdinalIsGone) {
  ASSERT_TRUE(Open()) << error_;
  ASSERT_EQ(archive_.folders[kTargetIndex].name, L"Target");
  auto& siblings = mailbox_.folders[inner_].subFolders;
  siblings.erase(siblings.begin());  // the parent's sub-folder count shrank

  EXPECT_EQ(archive_.GetFolderMessageCount(kTargetIndex), 2);
  int32_t next = 0;
  EXPECT_EQ(Page(kTargetIndex, 0, 100, next, false).size(), 2u);
  const auto lines = LogLinesTagged("resolve_by_nid");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "folder_index=8 nid=0x00000040 step=sub_folder level=2 ordinal=4 - chain broken, "
            "reached the folder "
            "by identifier");
}

// Without lookup by identifier the folder cannot be reached. The count falls to 0 and is stored on
// the folder. The page fails with next reset to 0 and no cursor kept, and each attempt logs the
// chain of ordinals from the top.
TEST_F(BrokenChainTest, UnreachableFolderLogsItsOrdinalsFromTheTop) {
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_file_get_item_by_identifier = nullptr; }))
      << error_;
  auto& siblings = mailbox_.folders[inner_].subFolders;
  siblings.erase(siblings.begin());

  EXPECT_EQ(archive_.GetFolderMessageCount(kTargetIndex), 0);
  EXPECT_EQ(archive_.folders[kTargetIndex].messageCount, 0);
  std::vector<PstMessageInfo> page;
  int32_t next = -1;
  EXPECT_FALSE(archive_.LoadMessagePage(kTargetIndex, 0, 100, next, page, error_, true));
  EXPECT_EQ(error_, "Folder item unavailable.");
  EXPECT_EQ(next, 0);
  EXPECT_EQ(archive_.cursorItem, nullptr);
  const auto lines = LogLinesTagged("pwx_resolve_fail");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "folder_index=8 folders=9 depth=3 ordinals=[1,0,4] step=sub_folder level=2 ordinal=4");
}

// Leading control bytes are stripped from a subject, though a subject of only one such byte stays.
// The delivery time falls back to the client submit time, and flag 0x10 sets hasAttachments. Each
// row carries the folder's identifier as its parent and the file-corrupted flag. A message with no
// properties is flagged as an empty row.
TEST_F(FakeArchiveTest, RowFieldsFromTheMessageProperties) {
  FakeMessage full = Mail(std::string("\x01\x02Hello"), 0x501);
  full.strings[kPropertySenderName] = "Ann";
  full.strings[kPropertySenderAddress] = "ann@example.com";
  full.strings[kPropertyDisplayTo] = "Bob; Cy";
  full.integers[kPropertyMessageSize] = 1234;
  full.integers[kPropertyMessageFlags] = 0x11;
  full.times[kPropertyDeliveryTime] = 1111;
  full.times[kPropertyClientSubmitTime] = 2222;
  full.attachments = 3;
  FakeMessage submitted = Mail("Only submitted");
  submitted.times[kPropertyClientSubmitTime] = 2222;
  submitted.integers[kPropertyMessageFlags] = 0x01;
  FakeMessage marker = Mail("\x01");
  FakeMessage empty;
  mailbox_.folders[0].messages = {full, submitted, marker, empty};
  mailbox_.folders[0].identifier = 0x8022;
  mailbox_.corrupted = true;
  // Needed for attachmentCount to be read at all; without it the count stays -1.
  archive_.countAttachments = true;
  ASSERT_TRUE(Open()) << error_;
  EXPECT_TRUE(archive_.isCorrupted);

  int32_t next = 0;
  const auto rows = Page(0, 0, 100, next);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].subject, "Hello");
  EXPECT_EQ(rows[0].senderName, "Ann");
  EXPECT_EQ(rows[0].senderAddress, "ann@example.com");
  EXPECT_EQ(rows[0].displayTo, "Bob; Cy");
  EXPECT_EQ(rows[0].size, 1234u);
  EXPECT_EQ(rows[0].deliveryTime, 1111u);
  EXPECT_TRUE(rows[0].hasAttachments);
  EXPECT_EQ(rows[0].attachmentCount, 3);
  EXPECT_EQ(rows[0].identifier, 0x501u);
  EXPECT_EQ(rows[0].parentIdentifier, 0x8022u);
  EXPECT_EQ(rows[0].itemType, 11);
  EXPECT_EQ(rows[1].deliveryTime, 2222u);
  EXPECT_FALSE(rows[1].hasAttachments);
  EXPECT_EQ(rows[1].attachmentCount, 0);
  EXPECT_EQ(rows[2].subject, "\x01");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].messageIndex, i);
    EXPECT_EQ(rows[i].folderIndex, 0);
    EXPECT_NE(rows[i].flags & brantic::kDamageFileCorrupted, 0u);
  }
  EXPECT_EQ(rows[3].flags & brantic::kDamageEmptyRow, brantic::kDamageEmptyRow);
  EXPECT_EQ(rows[2].flags & brantic::kDamageEmptyRow, 0u);

  archive_.Close();
  // Close clears the corruption state and row flags, so the next open starts clean.
  EXPECT_FALSE(archive_.isCorrupted);
  EXPECT_EQ(archive_.rowFlags, 0u);
}

// Clearing the attachment-count and filetime entries turns those fields off: the count reads -1
// and the time 0, even though the message has both.
TEST_F(FakeArchiveTest, OptionalEntriesSwitchTheirFieldsOff) {
  FakeMessage message = Mail("With attachment");
  message.integers[kPropertyMessageFlags] = 0x10;
  message.times[kPropertyDeliveryTime] = 1111;
  message.attachments = 2;
  mailbox_.folders[0].messages = {message};
  archive_.countAttachments = true;
  ASSERT_TRUE(Open([](LibpffApi& api) {
    api.libpff_message_get_number_of_attachments = nullptr;
    api.libpff_item_get_entry_value_filetime = nullptr;
  })) << error_;
  int32_t next = 0;
  const auto rows = Page(0, 0, 100, next);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].attachmentCount, -1);
  EXPECT_EQ(rows[0].deliveryTime, 0u);
}

// Without countAttachments the count stays -1, while hasAttachments still follows flag 0x10.
TEST_F(FakeArchiveTest, AttachmentCountsOnlyWithTheOption) {
  FakeMessage flagged = Mail("flagged");
  flagged.integers[kPropertyMessageFlags] = 0x10;
  flagged.attachments = 2;
  mailbox_.folders[0].messages = {flagged, Mail("plain")};
  ASSERT_TRUE(Open()) << error_;
  int32_t next = 0;
  const auto rows = Page(0, 0, 100, next);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].attachmentCount, -1);
  EXPECT_EQ(rows[1].attachmentCount, -1);
  EXPECT_TRUE(rows[0].hasAttachments);
}

// Every fifth position is a calendar item and position 7 cannot be opened; both use up a position
// but give no row. Positions 0 to 99 thus give 100 - 20 - 1 = 79 rows, 100 to 199 give 80 and 200
// to 249 give 40. A start at or past the end gives no rows, with next equal to start.
TEST_F(FakeArchiveTest, PagesCountPositionsNotRows) {
  auto& messages = mailbox_.folders[0].messages;
  for (int i = 0; i < 250; ++i)
    messages.push_back(i % 5 == 4 ? Calendar() : Mail("m" + std::to_string(i)));
  messages[7].unopenable = true;
  ASSERT_TRUE(Open()) << error_;

  const struct {
    int32_t start;
    int32_t next;
    std::size_t rows;
  } pages[] = {{0, 100, 79}, {100, 200, 80}, {200, 250, 40}, {250, 250, 0}, {400, 400, 0}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.start);
    int32_t next = -1;
    const auto rows = Page(0, page.start, 100, next);
    EXPECT_EQ(next, page.next);
    EXPECT_EQ(rows.size(), page.rows);
    for (const PstMessageInfo& row : rows)
      EXPECT_EQ(row.subject, "m" + std::to_string(row.messageIndex));
  }
  // Between pages only the folder cursor stays open, and ReleaseFolderCursor frees it and resets
  // the cursor's folder index to -1.
  EXPECT_EQ(archive_.cursorFolderIndex, 0);
  EXPECT_EQ(fake_->counters().liveItems, 1);  // only the cursor
  archive_.ReleaseFolderCursor();
  EXPECT_EQ(fake_->counters().liveItems, 0);
  EXPECT_EQ(archive_.cursorFolderIndex, -1);
}

// After Cancel, the row in progress still finishes. Position 0 is a calendar item, so position 1
// gives the one row and next is 2. A stage report after Cancel answers false.
TEST_F(FakeArchiveTest, CancelStopsAfterTheRowInProgress) {
  mailbox_.folders[0].messages = {Calendar(), Mail("a"), Mail("b"), Mail("c")};
  ASSERT_TRUE(Open()) << error_;
  archive_.Cancel();
  EXPECT_FALSE(archive_.ReportStage("tree", 1, 0));
  int32_t next = -1;
  const auto rows = Page(0, 0, 100, next);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].subject, "a");
  EXPECT_EQ(next, 2);
}

// An observer that answers false makes ReportStage return false and sets cancelRequested, and the
// observer sees each stage it is asked about.
TEST_F(FakeArchiveTest, ObserverSeesStagesAndMayCancel) {
  std::vector<std::string> stages;
  archive_.observer = [&](const char* stage, uint64_t, uint64_t) {
    stages.push_back(stage);
    return true;
  };
  EXPECT_TRUE(archive_.ReportStage("scan", 1, 2));
  archive_.observer = [](const char*, uint64_t, uint64_t) { return false; };
  EXPECT_FALSE(archive_.ReportStage("scan", 1, 2));
  EXPECT_TRUE(archive_.cancelRequested);
  EXPECT_EQ(stages, std::vector<std::string>{"scan"});
}

// Pages from both folders go into one shared cache, so indices interleave: folder 0 gets 0, 1 and
// 3, folder 1 gets 2. A folder with no known count is complete only once an empty page at its end
// is appended. Once it is counted, the page whose next reaches the count completes it. Appending
// an empty page to folder 7, which does not exist, returns the cache size, 4.
TEST_F(FakeArchiveTest, AppendingPagesMovesTheLoadedCountAndCompletes) {
  const int other = AddFolder(mailbox_, 0, "Other", 0x21);
  mailbox_.folders[0].messages = {Mail("a"), Mail("b"), Mail("c")};
  mailbox_.folders[other].messages = {Mail("x")};
  ASSERT_TRUE(Open()) << error_;

  // Not counted yet: a page that reaches the end leaves the folder incomplete.
  EXPECT_EQ(LoadAndAppend(0, 0, 2), 0);
  EXPECT_EQ(archive_.GetLoadedMessageCount(0), 2);
  EXPECT_EQ(LoadAndAppend(1, 0, 100), 2);
  EXPECT_EQ(LoadAndAppend(0, 2, 2), 3);
  EXPECT_FALSE(archive_.IsFolderFullyLoaded(0));
  EXPECT_EQ(archive_.GetFolderMessageIndices(0), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(archive_.GetFolderMessageIndices(1), (std::vector<int32_t>{2}));
  // LoadAllFolderMessages finds the empty page at the end.
  ASSERT_TRUE(archive_.LoadAllFolderMessages(0, error_)) << error_;
  EXPECT_TRUE(archive_.IsFolderFullyLoaded(0));
  EXPECT_EQ(archive_.messages.size(), 4u);
  // Counted: the page that reaches the count completes the folder.
  EXPECT_EQ(archive_.GetFolderMessageCount(1), 1);
  archive_.AppendMessagePage(1, {}, 1);
  EXPECT_TRUE(archive_.IsFolderFullyLoaded(1));
  EXPECT_EQ(archive_.AppendMessagePage(7, {}, 1), 4);
  EXPECT_EQ(archive_.AppendFolderMessages(1, {PstMessageInfo{}}), 4);
  EXPECT_EQ(archive_.GetFolderMessageIndices(1), (std::vector<int32_t>{2, 4}));
}

// A second open first closes the mailbox already open, so even when it fails on a missing path, no
// folders, file or items remain.
TEST_F(FakeArchiveTest, SecondOpenClosesTheFirstEvenWhenItFails) {
  AddFolder(mailbox_, 0, "Inbox", 0x21);
  ASSERT_TRUE(Open()) << error_;
  LoadAndAppend(0, 0, 100);
  EXPECT_FALSE(archive_.Open(scratch_.path() / "missing.pst", error_, true));
  EXPECT_EQ(error_, "PST file not found.");
  EXPECT_FALSE(archive_.isOpen);
  EXPECT_TRUE(archive_.folders.empty());
  EXPECT_EQ(fake_->counters().liveFiles, 0);
  EXPECT_EQ(fake_->counters().liveItems, 0);
}

// With lazy off and countFoldersFirst set, the open counts and loads every folder. Of 130
// positions, one cannot be opened and one is a calendar item, leaving 128 cached rows; only the
// first counts as unreadable. The messages stage is reported every 64 positions and again at the
// end.
TEST_F(FakeArchiveTest, NonLazyOpenLoadsRowsAndCountsUnreadablePositions) {
  const int inbox = AddFolder(mailbox_, 0, "Inbox", 0x21);
  auto& messages = mailbox_.folders[inbox].messages;
  for (int i = 0; i < 130; ++i) messages.push_back(i == 3 ? Calendar() : Mail("m"));
  messages[5].unopenable = true;
  std::vector<uint64_t> reported;
  archive_.observer = [&](const char* stage, uint64_t done, uint64_t) {
    if (std::string(stage) == "messages") reported.push_back(done);
    return true;
  };
  archive_.countFoldersFirst = true;
  ASSERT_TRUE(Open({}, false)) << error_;
  EXPECT_EQ(archive_.folders[1].messageCount, 130);
  EXPECT_EQ(archive_.folders[1].unreadableMessages, 1);
  EXPECT_TRUE(archive_.folders[1].complete);
  EXPECT_EQ(archive_.GetFolderMessageIndices(1).size(), 128u);
  EXPECT_EQ(archive_.visitedMessages, 130);
  EXPECT_EQ(archive_.totalMessages, 130);
  EXPECT_EQ(archive_.folderTotal, 2);
  EXPECT_EQ(reported, (std::vector<uint64_t>{64, 128, 130}));
}

}  // namespace
