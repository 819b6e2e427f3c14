// The message collection over a fake libpff table: the walk's start, paths, keys, failures
// and faults.
#include <gtest/gtest.h>

#include <fstream>

#include "mail/collection/collect_pst_messages.h"
#include "mail/log/engine_error.h"
#include "mail/pff/message_property_ids.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/fake_pff_mailbox.h"
#include "tests/mail/support/unix_filetime.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using brantic::CollectedMessage;
using testsupport::FakeMailbox;
using testsupport::FakeMessage;
using testsupport::MakeAttachment;
using testsupport::MakeMail;

namespace {

// The constructor writes a 4096-byte file of 'x' so that path_ names an existing file. The folders
// and messages the tests expect come from mailbox_, which each test fills before collecting.
class CollectFakeTest : public ::testing::Test {
 protected:
  CollectFakeTest() { std::ofstream(path_) << std::string(4096, 'x'); }

  // The fake library is live only for the duration of this call. When no fault was raised, every
  // item the collection opened must have been released by the time it returns. After a fault the
  // open-item count is not checked.
  bool Collect() {
    testsupport::FakeLibpff fake(mailbox_);
    const bool result = brantic::CollectPstMessages(path_, records_);
    if (!fake.counters().faultRaised) {
      EXPECT_EQ(fake.counters().liveItems, 0);
    }
    return result;
  }

  testsupport::ScratchFolder scratch_;
  fs::path path_ = scratch_.path() / "mailbox.pst";
  FakeMailbox mailbox_;
  // The list starts with one default record. This lets each test check that a failing or empty
  // collection clears the list instead of leaving stale entries.
  std::vector<CollectedMessage> records_{CollectedMessage{}};
};

// An empty path fails before the fake is installed, yet it still sets the engine error and clears
// the list.
TEST_F(CollectFakeTest, NullPathEmptiesTheList) {
  EXPECT_FALSE(brantic::CollectPstMessages({}, records_));
  EXPECT_STREQ(GetLastEngineError(), "CollectPstMessages: null path argument");
  EXPECT_TRUE(records_.empty());
}

// The cases spoil three steps in turn: initialisation, opening, and finding the root. Each case
// resets the mailbox and refills the list with one record, so every failure must clear the list on
// its own.
TEST_F(CollectFakeTest, OpenFailures) {
  struct Case {
    void (*spoil)(FakeMailbox&);
    const char* error;
  };
  const Case cases[] = {
      {[](FakeMailbox& m) { m.initializeFails = true; }, "CollectPstMessages: libpff_file_initialize failed."},
      {[](FakeMailbox& m) { m.openFails = true; },
       "CollectPstMessages: cannot open source (unsupported/encrypted/corrupt)."},
      {[](FakeMailbox& m) { m.noRoot = true; }, "CollectPstMessages: no root folder in source."},
  };
  for (const Case& c : cases) {
    mailbox_ = FakeMailbox{};
    c.spoil(mailbox_);
    records_.assign(1, CollectedMessage{});
    EXPECT_FALSE(Collect());
    EXPECT_STREQ(GetLastEngineError(), c.error);
    EXPECT_TRUE(records_.empty());
  }
}

// Type 13 marks an item that is not collected. A mailbox holding only such items succeeds with an
// empty list.
TEST_F(CollectFakeTest, NoMailGivesAnEmptyList) {
  const int folder = testsupport::AddFolder(mailbox_, 0, "Contacts", 10);
  FakeMessage contact = MakeMail("card");
  contact.type = 13;
  mailbox_.folders[folder].messages.push_back(contact);
  EXPECT_TRUE(Collect());
  EXPECT_TRUE(records_.empty());
}

// Top is the only root folder with mail, since Empty has none, so the walk starts at Top. Paths
// are relative to Top: Top's own mail gets an empty path, and Inbox gets "Inbox".
TEST_F(CollectFakeTest, SingleMailFolderBecomesTheStart) {
  const int top = testsupport::AddFolder(mailbox_, 0, "Top", 10);
  const int inbox = testsupport::AddFolder(mailbox_, top, "Inbox", 11);
  const int nameless = testsupport::AddFolder(mailbox_, inbox, "", 12);
  testsupport::AddFolder(mailbox_, 0, "Empty", 13);
  mailbox_.folders[top].messages.push_back(MakeMail("at top"));
  FakeMessage note = MakeMail("note");
  note.type = 14;
  // The collected subject drops the two leading 0x01 bytes of "first". A subject that is a single
  // 0x01 byte is kept unchanged.
  mailbox_.folders[inbox].messages = {note, MakeMail("\x01\x01" "first"), MakeMail("\x01")};
  mailbox_.folders[nameless].messages.push_back(MakeMail("deep"));
  ASSERT_TRUE(Collect());
  ASSERT_EQ(records_.size(), 4u);
  EXPECT_EQ(records_[0].folderPath, L"");
  EXPECT_EQ(records_[0].subject, "at top");
  EXPECT_EQ(records_[1].folderPath, L"Inbox");
  EXPECT_EQ(records_[1].messageIndex, 1);  // the note counts
  EXPECT_EQ(records_[1].subject, "first");
  EXPECT_EQ(records_[1].subjectCopy, "first");
  EXPECT_EQ(records_[2].subject, "\x01");
  // The unnamed folder below Inbox appears under the name "Folder".
  EXPECT_EQ(records_[3].folderPath, L"Inbox\\Folder");
  // The sequence numbers count collected records in walk order, 0 to 3. The skipped note leaves no
  // gap.
  for (std::size_t i = 0; i < records_.size(); ++i) EXPECT_EQ(records_[i].sequence, static_cast<int32_t>(i));
}

// With two root folders holding mail, the walk starts at the root, so each path begins with the
// folder's own name.
TEST_F(CollectFakeTest, TwoMailFoldersStartAtTheRoot) {
  const int a = testsupport::AddFolder(mailbox_, 0, "A", 10);
  const int b = testsupport::AddFolder(mailbox_, 0, "B", 11);
  mailbox_.folders[a].messages.push_back(MakeMail("a"));
  mailbox_.folders[b].messages.push_back(MakeMail("b"));
  ASSERT_TRUE(Collect());
  ASSERT_EQ(records_.size(), 2u);
  EXPECT_EQ(records_[0].folderPath, L"A");
  EXPECT_EQ(records_[1].folderPath, L"B");
}

TEST_F(CollectFakeTest, RecordFields) {
  FakeMessage mail = MakeMail("Hello", 0, {MakeAttachment("B.pdf", "1"), MakeAttachment("a.txt", "2"),
                                           MakeAttachment("", "3")});
  mail.strings[brantic::kPropertyDisplayTo] = " Bob ; alice;;CAROL";
  mail.strings[brantic::kPropertySenderName] = "Ann";
  mail.times[brantic::kPropertyClientSubmitTime] = testsupport::FiletimeFromUnixSeconds(61);
  mail.integers[brantic::kPropertyMessageSize] = 1234;
  mail.htmlBody = "<p>Hi  there</p>";
  FakeMessage bare = MakeMail("bare");
  bare.strings[brantic::kPropertySenderAddress] = "x@y.org";
  bare.plainBody = "hi there";
  mailbox_.folders[0].messages = {mail, bare};
  ASSERT_TRUE(Collect());
  ASSERT_EQ(records_.size(), 2u);
  const CollectedMessage& first = records_[0];
  // The recipient key trims and lowercases each entry, drops empty ones, sorts them and joins them
  // with ';'.
  EXPECT_EQ(first.recipientKey, "alice;bob;carol");
  // The attachment key lowercases the names, drops the unnamed attachment, sorts the rest and
  // joins them with '|'.
  EXPECT_EQ(first.attachmentKey, "a.txt|b.pdf");
  EXPECT_EQ(first.sender, "Ann");
  EXPECT_EQ(first.deliveryTime, testsupport::FiletimeFromUnixSeconds(61));
  EXPECT_EQ(first.dateText, "1970-01-01T00:01:01Z");
  EXPECT_EQ(first.messageSize, 1234u);
  // HTML "<p>Hi  there</p>" and plain "hi there" hash the same once the tags are dropped, spaces
  // collapsed and case folded.
  EXPECT_EQ(first.bodyHash, records_[1].bodyHash);
  // With no sender name, the sender falls back to the sender address.
  EXPECT_EQ(records_[1].sender, "x@y.org");
  EXPECT_EQ(records_[1].dateText, "");
  EXPECT_EQ(records_[1].messageSize, 0u);
  EXPECT_EQ(records_[1].attachmentKey, "");
}

TEST_F(CollectFakeTest, WithoutAttachmentFunctionsTheKeyIsEmpty) {
  mailbox_.folders[0].messages = {MakeMail("x", 0, {MakeAttachment("a.txt", "1")})};
  // This test builds its own fake rather than calling Collect(), because it must clear the
  // attachment entry in the function table first.
  testsupport::FakeLibpff fake(mailbox_, [](LibpffApi& api) { api.libpff_message_get_attachment = nullptr; });
  ASSERT_TRUE(brantic::CollectPstMessages(path_, records_));
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].attachmentKey, "");
}

// Two folders hold three mails. The fake is set to fault on the HTML body size call.
TEST_F(CollectFakeTest, FaultInsideTheLibraryEndsTheWalkNotTheProcess) {
  const int inbox = testsupport::AddFolder(mailbox_, 0, "Inbox", 10);
  const int other = testsupport::AddFolder(mailbox_, 0, "Other", 11);
  mailbox_.folders[inbox].messages = {MakeMail("a"), MakeMail("b")};
  mailbox_.folders[other].messages = {MakeMail("c")};
  testsupport::FakeLibpff fake(mailbox_);
  fake.FaultOnCall("libpff_message_get_html_body_size", 1);
  EXPECT_FALSE(brantic::CollectPstMessages(path_, records_));
  EXPECT_TRUE(fake.counters().faultRaised);
  // After the fault no further library call is made. The collection returns false, empties the
  // list and reports an error containing "faulted".
  EXPECT_EQ(fake.counters().callsAfterFault, 0);
  EXPECT_TRUE(records_.empty());
  EXPECT_NE(std::string(GetLastEngineError()).find("faulted"), std::string::npos);
}

}  // namespace
