// Attachment reading and the export walk over a fake libpff table.
#include <gtest/gtest.h>

#include <mutex>

#include "mail/archive/damage_flags.h"
#include "mail/pff/guarded_fault_report.h"
#include "mail/pff/libpff_call.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "tests/mail/support/fake_archive_session.h"

using brantic::PstMessageInfo;
using brantic::PwxAttachment;
using brantic::PwxMsgAction;
using testsupport::FakeAttachment;
using testsupport::FakeMessage;
using testsupport::MakeAttachment;
using testsupport::MakeMail;

namespace {

// What a walk hands over: one entry per attachment, with the subject of its message.
struct Received {
  std::string subject;
  PwxAttachment attachment;
};

class AttachmentWalkTest : public testsupport::FakeArchiveFixture {
 protected:
  // Walks a folder; every message is processed unless `onMessage` says otherwise.
  bool Walk(int32_t folder, PstMessageCallback onMessage = {}) {
    // Only received_ is cleared here; rows_ keeps gathering rows across walks within one test.
    received_.clear();
    std::string subject;
    return archive_.ForEachFolderMessage(
        folder,
        [&](const PstMessageInfo& row) {
          // Attachments are reported after their message's row, so the captured subject tags each
          // one with its message.
          subject = row.subject;
          rows_.push_back(row);
          // Without onMessage every row is answered with Process.
          return onMessage ? onMessage(row) : PwxMsgAction::Process;
        },
        [&](const PwxAttachment& attachment) {
          received_.push_back({subject, attachment});
        },
        error_);
  }

  std::vector<PstMessageInfo> rows_;
  std::vector<Received> received_;
};

// Of the first mail's seven attachments only three reach the callback (the inline one, the short
// read and the unnamed one with data); the empty, unopenable, size-failing and nothing-read ones
// are left out.
TEST_F(AttachmentWalkTest, AttachmentRecordsAndTheirData) {
  FakeAttachment cid = MakeAttachment("report.pdf", "pdf-bytes", "part1@example");
  cid.strings[brantic::kPropertyAttachMimeTag] = "application/pdf";
  FakeAttachment shortRead = MakeAttachment("short.bin", std::string(600, 's'));
  shortRead.declaredSize = 1000;
  FakeAttachment emptyNamed = MakeAttachment("empty.txt", "");
  FakeAttachment unopenable = MakeAttachment("gone.txt", "x");
  unopenable.unopenable = true;
  FakeAttachment noSize = MakeAttachment("nosize.txt", "x");
  noSize.sizeFails = true;
  FakeAttachment nothingRead = MakeAttachment("", "");
  nothingRead.declaredSize = 100;
  // 5 * 1024 * 1024 / 2 is 2621440 bytes, with its first and last bytes marked so a lost or
  // misplaced chunk edge shows in the comparison.
  FakeAttachment big = MakeAttachment("big.bin", std::string(5 * 1024 * 1024 / 2, 'b'));
  big.data[0] = 'B';
  big.data.back() = 'E';
  mailbox_.folders[0].messages = {MakeMail("first", 0,
                                           {cid, shortRead, emptyNamed, unopenable, noSize,
                                            nothingRead, MakeAttachment("", "plain")}),
                                  MakeMail("second", 0, {big})};
  ASSERT_TRUE(Open()) << error_;

  ASSERT_TRUE(Walk(0)) << error_;
  ASSERT_EQ(received_.size(), 4u);
  const PwxAttachment& inlinePart = received_[0].attachment;
  EXPECT_EQ(inlinePart.fileName, "report.pdf");
  EXPECT_EQ(inlinePart.mimeType, "application/pdf");
  EXPECT_EQ(inlinePart.contentId, "part1@example");
  EXPECT_TRUE(inlinePart.isInline);
  EXPECT_EQ(inlinePart.data, "pdf-bytes");
  // The 600 bytes read are padded with zeros up to the declared 1000.
  EXPECT_EQ(received_[1].attachment.data, std::string(600, 's') + std::string(400, '\0'));
  EXPECT_FALSE(received_[1].attachment.isInline);
  EXPECT_EQ(received_[2].attachment.fileName, "");
  EXPECT_EQ(received_[2].attachment.data, "plain");
  EXPECT_EQ(received_[3].subject, "second");
  EXPECT_EQ(received_[3].attachment.data, mailbox_.folders[0].messages[1].attachmentItems[0].data);
  EXPECT_GE(counters().dataReads, 3) << "a large attachment is read in chunks";

  std::vector<PwxAttachment> attachments;
  // Reading the first mail directly gives a nonzero flag word with the same three attachments; the
  // second mail, whose one attachment was read whole, gives no flags.
  EXPECT_EQ(ReadRootAttachments(0, attachments), 0x0818u);
  EXPECT_EQ(attachments.size(), 3u);
  attachments.clear();
  EXPECT_EQ(ReadRootAttachments(1, attachments), 0u);
}

TEST_F(AttachmentWalkTest, ADeclaredSizeBeyondTheMailboxKeepsWhatArrives) {
  FakeAttachment huge = MakeAttachment("huge.bin", std::string(600, 'h'));
  // A declared size of 2^50 bytes is not padded to: only the 600 bytes that arrive are kept, and
  // the flag word differs from that of the shorter padded case.
  huge.declaredSize = uint64_t{1} << 50;
  mailbox_.folders[0].messages = {MakeMail("m", 0, {huge})};
  ASSERT_TRUE(Open()) << error_;
  ASSERT_TRUE(Walk(0)) << error_;
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].attachment.data, std::string(600, 'h'));
  std::vector<PwxAttachment> attachments;
  EXPECT_EQ(ReadRootAttachments(0, attachments), 0x0810u);
}

TEST_F(AttachmentWalkTest, RowsOfTheWalkAndTheMessageAnswers) {
  // The row's subject must lose the two leading control characters and read "Marked".
  FakeMessage marked = MakeMail("\x01\x02Marked", 0, {MakeAttachment("a", "1")});
  // With 0 given for the mail's delivery time, the row's delivery time must be taken from this
  // client submit time.
  marked.times[brantic::kPropertyClientSubmitTime] = 2222;
  FakeMessage calendar = MakeMail("calendar", 0, {MakeAttachment("c", "c")});
  // The calendar item and the unopenable mail get no row, yet they still take positions: "skipped"
  // has messageIndex 3.
  calendar.type = 2;
  FakeMessage unopenable = MakeMail("unopenable");
  unopenable.unopenable = true;
  mailbox_.folders[0].messages = {marked,
                                  calendar,
                                  unopenable,
                                  MakeMail("skipped", 1111, {MakeAttachment("s", "s")}),
                                  MakeMail("odd answer", 0, {MakeAttachment("o", "o")}),
                                  MakeMail("third", 0, {MakeAttachment("t", "t")}),
                                  MakeMail("after stop", 0, {MakeAttachment("x", "x")})};
  ASSERT_TRUE(Open()) << error_;
  ASSERT_EQ(archive_.folders[0].messageCount, -1);

  ASSERT_TRUE(Walk(0, [](const PstMessageInfo& row) {
    if (row.subject == "skipped") return PwxMsgAction::Skip;
    // An answer outside the known actions delivers no attachments from that mail, since only the
    // first mail's "1" is received.
    if (row.subject == "odd answer") return static_cast<PwxMsgAction>(7);
    // Stop ends the walk after this row, so "after stop" never reaches the callback.
    if (row.subject == "third") return PwxMsgAction::Stop;
    return PwxMsgAction::Process;
  })) << error_;
  ASSERT_EQ(rows_.size(), 4u);
  EXPECT_EQ(rows_[0].subject, "Marked");
  EXPECT_EQ(rows_[0].deliveryTime, 2222u);
  EXPECT_EQ(rows_[0].messageIndex, 0);
  EXPECT_EQ(rows_[0].folderIndex, 0);
  EXPECT_EQ(rows_[0].itemType, 11);
  EXPECT_EQ(rows_[1].subject, "skipped");
  EXPECT_EQ(rows_[1].messageIndex, 3);
  EXPECT_EQ(rows_[1].deliveryTime, 1111u);
  EXPECT_EQ(rows_[3].subject, "third");
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].attachment.data, "1");
  EXPECT_EQ(archive_.folders[0].messageCount, -1) << "the walk's count is not stored";
}

// While the callback runs, the walk holds the mutex with busyCount at 1; both are released when it
// returns.
TEST_F(AttachmentWalkTest, TheWalkHoldsTheMutexWithTheBusyCounterRaised) {
  mailbox_.folders[0].messages = {MakeMail("m", 0, {MakeAttachment("a", "1")})};
  ASSERT_TRUE(Open()) << error_;
  bool mutexFree = true;
  int32_t busy = 0;
  ASSERT_TRUE(Walk(0, [&](const PstMessageInfo&) {
    mutexFree = archive_.mutex.try_lock();
    if (mutexFree) archive_.mutex.unlock();
    busy = archive_.busyCount;
    return PwxMsgAction::Process;
  }));
  EXPECT_FALSE(mutexFree);
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(archive_.busyCount, 0);
  EXPECT_TRUE(archive_.mutex.try_lock());
  archive_.mutex.unlock();
}

TEST_F(AttachmentWalkTest, FailuresOfTheWalks) {
  mailbox_.folders[0].messages = {MakeMail("m", 0, {MakeAttachment("a", "1")})};
  const int inbox = testsupport::AddFolder(mailbox_, 0, "Inbox", 0x8042);
  // The walks below still run with this library entry removed.
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_file_get_item_by_identifier = nullptr; }))
      << error_;
  // The table holds only the root and Inbox, so indices 2 and -1 are both out of range.
  EXPECT_FALSE(Walk(2));
  EXPECT_EQ(error_, "Invalid folder index.");
  EXPECT_FALSE(Walk(-1));
  EXPECT_EQ(error_, "Invalid folder index.");

  mailbox_.folders[inbox].unopenable = true;
  EXPECT_FALSE(Walk(1));
  EXPECT_EQ(error_, "Folder item unavailable.");

  PstMessageInfo row;
  row.folderIndex = 0;
  // The folder holds one message, so position 5 is not found, while position 0 reads its one
  // attachment.
  row.messageIndex = 5;
  EXPECT_FALSE(archive_.ReadMessageAttachments(row, {}, error_));
  EXPECT_EQ(error_, "Message not found in folder.");
  row.messageIndex = 0;
  std::vector<PwxAttachment> attachments;
  EXPECT_TRUE(archive_.ReadMessageAttachments(
      row, [&](const PwxAttachment& a) { attachments.push_back(a); }, error_));
  EXPECT_EQ(error_, "");
  ASSERT_EQ(attachments.size(), 1u);

  // After Close the walk fails on its folder index check, while ReadMessageAttachments reports the
  // archive as not open.
  archive_.Close();
  EXPECT_FALSE(Walk(0));
  EXPECT_EQ(error_, "Invalid folder index.");
  EXPECT_FALSE(archive_.ReadMessageAttachments(row, {}, error_));
  EXPECT_EQ(error_, "Archive is not open.");
}

TEST_F(AttachmentWalkTest, ALibraryWithoutAttachmentReadersIsRefused) {
  using Slot = void (*)(LibpffApi&);
  // Removing any one of the four attachment readers still lets the archive open, but both the walk
  // and the direct read refuse with the same text.
  const Slot removals[] = {
      [](LibpffApi& api) { api.libpff_message_get_number_of_attachments = nullptr; },
      [](LibpffApi& api) { api.libpff_message_get_attachment = nullptr; },
      [](LibpffApi& api) { api.libpff_attachment_get_data_size = nullptr; },
      [](LibpffApi& api) { api.libpff_attachment_data_read_buffer = nullptr; },
  };
  for (const Slot removal : removals) {
    // Each round starts without the previous round's fake.
    fake_.reset();
    ASSERT_TRUE(Open(removal)) << error_;
    EXPECT_FALSE(Walk(0));
    EXPECT_EQ(error_, "This libpff build does not support reading attachments.");
    PstMessageInfo row;
    row.folderIndex = 0;
    EXPECT_FALSE(archive_.ReadMessageAttachments(row, {}, error_));
    EXPECT_EQ(error_, "This libpff build does not support reading attachments.");
    archive_.Close();
  }
}

// A fault during the data read delivers the 600 bytes read so far, padded to 1000, then fails the
// walk: the next attachment and the second mail are never reached, the guarded fault count rises
// by exactly one, and no further library call is made.
TEST_F(AttachmentWalkTest, AFaultInsideADataReadKeepsWhatWasReadAndFailsTheWalk) {
  FakeAttachment faulting = MakeAttachment("partial.bin", std::string(600, 'p'));
  faulting.declaredSize = 1000;
  faulting.faultAfterData = true;
  mailbox_.folders[0].messages = {MakeMail("first", 0, {faulting, MakeAttachment("next.bin", "n")}),
                                  MakeMail("second", 0, {MakeAttachment("later.bin", "l")})};
  ASSERT_TRUE(Open()) << error_;
  const uint32_t faultsBefore = GetGuardedFaultCount();

  EXPECT_FALSE(Walk(0));
  EXPECT_EQ(error_, kLibraryFaultedText);
  EXPECT_TRUE(counters().faultRaised);
  EXPECT_EQ(GetGuardedFaultCount(), faultsBefore + 1);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].attachment.data, std::string(600, 'p') + std::string(400, '\0'));
  EXPECT_EQ(rows_.size(), 1u);
  EXPECT_EQ(counters().callsAfterFault, 0) << "nothing is asked of the library after its fault";
}

}  // namespace
