// One row reader reading messages of different shapes one after another, some of them damaged,
// gives each message the fields a message object of its own gives.
#include "mail/ndb/message_row_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mail/ndb/message_object.h"
#include "mail/ndb/node_values.h"
#include "tests/mail/ndb/written_mailbox.h"

namespace {

using ndb::Bytes;

// The property looked up on the third message, to make sure its display-to text is stored outside
// the heap, so that the reader is tested on that path too.
constexpr uint16_t kPropertyDisplayTo = 0x0E04;

// Builds a message of the given shape. The delivery time grows with the recipient count, so
// messages with different counts get different times. Attachment i holds 100 + i bytes, each equal
// to i: attachment 2 is 102 bytes of 0x02.
pstwriter::MailMessage Message(std::string subject, size_t recipients, size_t attachments) {
  pstwriter::MailMessage message;
  message.subject = std::move(subject);
  message.senderName = "Sender of " + message.subject;
  message.senderEmail = "sender@example.com";
  message.deliveryTime = 132223104000000000ull + recipients;
  for (size_t i = 0; i < recipients; ++i) {
    message.recipients.push_back({"Recipient number " + std::to_string(i), "r@example.org", pstwriter::kRecipientTo});
  }
  for (size_t i = 0; i < attachments; ++i) {
    pstwriter::MailAttachment attachment;
    attachment.fileName = "part" + std::to_string(i) + ".bin";
    attachment.data = Bytes(100 + i, static_cast<uint8_t>(i));
    message.attachments.push_back(attachment);
  }
  return message;
}

// Writes one mailbox for the whole suite, with four messages added in this order: a long subject
// with 2 recipients and 3 attachments, a short one, one with 400 recipients, and an appointment.
class RowReaderMessages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mailbox_ = new ndbtest::WrittenMailbox([](pstwriter::MailboxWriter& writer) {
      auto inbox = writer.AddFolder(writer.TopOfFolders(), "Inbox");
      // The subject is 300 + 13 = 313 characters, which the first test's last check relies on.
      writer.AddMessage(inbox, Message(std::string(300, 'L') + " long subject", 2, 3));
      writer.AddMessage(inbox, Message("short", 1, 0));
      // Recipients enough for the display-to text to be kept in a subnode, not the heap.
      writer.AddMessage(inbox, Message("many recipients", 400, 1));
      pstwriter::MailMessage meeting = Message("Meeting", 0, 0);
      meeting.messageClass = "IPM.Appointment";
      writer.AddMessage(inbox, meeting);
    });
  }
  // Frees the mailbox that SetUpTestSuite made, once every test of the suite has run.
  static void TearDownTestSuite() { delete mailbox_; }
  // The reader's row of `node` equals a message object's, attachment count included. Its texts
  // are then swapped for others, as a caller taking them over leaves them.
  static void ExpectSameRow(const ndb::NdbFile& file, ndb::MessageRowReader& reader, const ndb::NodeEntry& node) {
    // RowFields takes no node, so it answers for the node last passed to Properties. Properties
    // has to be called first.
    const ndb::PropertyContext& properties = reader.Properties(node);
    ndb::MessageRowFields& read = reader.RowFields();
    // A message object built on its own for the same node is what the reader's fields are compared
    // against.
    const ndb::MessageObject object(file, node);
    const ndb::MessageRowFields expected = object.RowFields();
    EXPECT_EQ(read.messageClass, expected.messageClass);
    EXPECT_EQ(read.subject, expected.subject);
    EXPECT_EQ(read.senderName, expected.senderName);
    EXPECT_EQ(read.senderAddress, expected.senderAddress);
    EXPECT_EQ(read.displayTo, expected.displayTo);
    EXPECT_EQ(read.size, expected.size);
    EXPECT_EQ(read.flags, expected.flags);
    EXPECT_EQ(read.deliveryTime, expected.deliveryTime);
    EXPECT_EQ(ndb::AttachmentCountOf(file, properties), object.AttachmentCount());
    // After the swap, the reader's next row holds the right texts only if the reader rewrites each
    // one. It must not rely on what it left in them last time.
    for (std::string* text : {&read.messageClass, &read.subject, &read.senderName, &read.senderAddress, &read.displayTo}) {
      std::string takenOver = "a text the caller swapped in";
      text->swap(takenOver);
    }
  }

  // Shared by every test of the suite. It is null until SetUpTestSuite runs.
  static inline ndbtest::WrittenMailbox* mailbox_ = nullptr;
};

TEST_F(RowReaderMessages, EachMessageReadsAsItsOwnMessageObjectInAnyOrder) {
  std::string refusal;
  auto file = ndb::NdbFile::Open(mailbox_->path(), refusal);
  ASSERT_TRUE(file) << refusal;
  const std::vector<ndb::NodeEntry> messages = ndbtest::MessageNodes(*file);
  // The indices follow the order in which the fixture added the messages, index 2 being the one
  // with 400 recipients.
  ASSERT_EQ(messages.size(), 4u);
  const ndb::MessageObject manyRecipients(*file, messages[2]);
  const ndb::PropertyEntry* displayTo = manyRecipients.Properties().Find(kPropertyDisplayTo);
  ASSERT_NE(displayTo, nullptr);
  // If the value were a heap id, the display-to text would be read from the heap and the subnode
  // path would go untested.
  ASSERT_FALSE(ndb::IsHeapId(displayTo->value));
  ndb::MessageRowReader reader(*file);
  // The order goes back to earlier messages and reads index 2 twice running, so each shape is read
  // both after a different one and after itself.
  for (size_t index : {0, 1, 2, 1, 3, 0, 2, 2, 1}) {
    SCOPED_TRACE(index);
    ExpectSameRow(*file, reader, messages[index]);
  }
  // 2 + 300 + 13 = 315: the 313-character subject plus two more characters that RowFieldsOf keeps.
  EXPECT_EQ(ndb::RowFieldsOf(reader.Properties(messages[0])).subject.size(), 2 + 300 + 13);  // marker kept
}

TEST_F(RowReaderMessages, AMessageItCannotReadLeavesTheOthersRight) {
  std::string refusal;
  auto intact = ndb::NdbFile::Open(mailbox_->path(), refusal);
  ASSERT_TRUE(intact) << refusal;
  const std::vector<ndb::NodeEntry> messages = ndbtest::MessageNodes(*intact);
  // The data block of the second message, whose bytes each case overwrites in a fresh copy of the
  // file.
  const std::optional<ndb::BlockEntry> block = intact->FindBlock(messages[1].dataBid);
  ASSERT_TRUE(block);
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const Case cases[] = {{"heap page map beyond its block", 0, 0xFF}, {"not a property context", 3, 0x7C}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = mailbox_->bytes();
    damaged[block->offset + c.at] = c.value;
    // In the first case, byte 1 is overwritten as well, so the first two bytes of the block both
    // become 0xFF.
    if (c.at == 0) damaged[block->offset + 1] = c.value;
    // The damage lies inside one data block and not in the trees, so the open still succeeds.
    auto file = ndb::NdbFile::Open(ndb::MemorySource(damaged), refusal);
    ASSERT_TRUE(file);
    ndb::MessageRowReader reader(*file);
    // A second round checks that a failure leaves the reader usable, and that it fails again the
    // same way after later successes.
    for (int round = 0; round < 2; ++round) {
      ExpectSameRow(*file, reader, messages[0]);
      EXPECT_THROW(reader.Properties(messages[1]), ndb::FormatError);
      EXPECT_THROW(reader.RowFields(), ndb::FormatError);  // never the message before's
      EXPECT_THROW(ndb::MessageObject(*file, messages[1]), ndb::FormatError);
      ExpectSameRow(*file, reader, messages[2]);
      EXPECT_THROW(reader.Properties(messages[1]), ndb::FormatError);
      ExpectSameRow(*file, reader, messages[3]);
    }
  }
}

}  // namespace
