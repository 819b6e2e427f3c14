// Collection and duplicate grouping on a written mailbox whose copies differ in one byte,
// in letter case or in order.
#include <gtest/gtest.h>

#include "mail/collection/collect_pst_messages.h"
#include "mail/collection/duplicate_groups.h"
#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace {

using brantic::IdentityKeyOptions;
using pstwriter::MailAttachment;
using pstwriter::MailFolder;
using pstwriter::MailMessage;

// kTime is a FILETIME in 100 ns ticks. The checks below show it formats as 2022-06-18T04:26:40Z.
constexpr uint64_t kTime = 133'000'000'000'000'000ULL;

// Every attachment carries the same three bytes, so only the names tell attachments apart.
MailAttachment Attachment(std::string name) {
  MailAttachment attachment;
  attachment.fileName = std::move(name);
  attachment.data = {1, 2, 3};
  return attachment;
}

MailMessage Original() {
  MailMessage message;
  message.subject = "Status";
  message.senderName = "Ann";
  message.senderEmail = "ann@example.org";
  message.displayTo = "Bob; Carol";
  message.bodyPlain = "Hello world";
  message.deliveryTime = kTime;
  message.attachments = {Attachment("a.txt"), Attachment("B.pdf")};
  return message;
}

// 0 the original; 1 the same in other case and order; 2-5 one part changed.
MailFolder DuplicatesMailbox() {
  // The copy differs only in case, reply marker, and the order of recipients and attachments, all
  // of which normalise away.
  MailMessage copy = Original();
  copy.subject = "RE: status";
  copy.senderEmail = "ANN@example.org";
  copy.displayTo = "carol ;BOB";
  copy.attachments = {Attachment("b.PDF"), Attachment("A.txt")};
  MailMessage body = Original();
  // Each variant changes one part: one letter of the body, a digit for a letter in a recipient, or
  // one letter of an attachment extension.
  body.bodyPlain = "Hello worle";
  MailMessage recipients = Original();
  recipients.displayTo = "Bob; Caro1";
  MailMessage attachments = Original();
  attachments.attachments[0].fileName = "a.txu";
  MailMessage later = Original();
  // Adding 10,000,000 ticks makes this copy one second later, as the dateText check at records[5]
  // confirms.
  later.deliveryTime = kTime + 10'000'000;
  MailFolder top;
  top.folders.resize(2);
  top.folders[0].name = "Inbox";
  top.folders[0].messages = {Original(), body, recipients};
  top.folders[1].name = "Archive";
  top.folders[1].messages = {copy, attachments, later};
  return top;
}

IdentityKeyOptions AllParts() {
  IdentityKeyOptions options;
  options.useSubject = options.useSender = options.useBody = true;
  options.useRecipients = options.useDate = options.useAttachments = true;
  options.stripReplyPrefixes = true;
  return options;
}

TEST(DuplicateMailbox, GroupsFollowTheChosenParts) {
  testsupport::ScratchFolder scratch;
  const auto path = scratch.path() / "duplicates.pst";
  pstwriter::WriteMailboxFile(path, DuplicatesMailbox(), pstwriter::StoreKeyFromSeed(19));
  std::vector<brantic::CollectedMessage> records;
  ASSERT_TRUE(brantic::CollectPstMessages(path, records));
  ASSERT_EQ(records.size(), 6u);
  // Walk order: Inbox (original, body, recipients), Archive (copy, attachments, later).
  EXPECT_EQ(records[0].folderPath, L"Inbox");
  EXPECT_EQ(records[3].folderPath, L"Archive");
  // "Bob; Carol" and "carol ;BOB" reduce to the same recipient key.
  EXPECT_EQ(records[0].recipientKey, "bob;carol");
  EXPECT_EQ(records[3].recipientKey, "bob;carol");
  EXPECT_EQ(records[0].attachmentKey, "a.txt|b.pdf");
  EXPECT_EQ(records[0].dateText, "2022-06-18T04:26:40Z");
  EXPECT_EQ(records[5].dateText, "2022-06-18T04:26:41Z");

  struct Case {
    const char* name;
    void (*adjust)(IdentityKeyOptions&);
    std::vector<int32_t> status;
  };
  // Statuses are listed in walk order: original, body, recipients, copy, attachments, later.
  // Dropping a part lets the record that differs only in that part join the original's group. With
  // the date ignored and the latest kept, the later copy (index 5) is kept and the original
  // becomes a duplicate.
  const Case cases[] = {
      {"all parts", [](IdentityKeyOptions&) {}, {1, 0, 0, 2, 0, 0}},
      {"no reply strip", [](IdentityKeyOptions& o) { o.stripReplyPrefixes = false; }, {0, 0, 0, 0, 0, 0}},
      {"without body", [](IdentityKeyOptions& o) { o.useBody = false; }, {1, 2, 0, 2, 0, 0}},
      {"without recipients", [](IdentityKeyOptions& o) { o.useRecipients = false; }, {1, 0, 2, 2, 0, 0}},
      {"without attachments", [](IdentityKeyOptions& o) { o.useAttachments = false; }, {1, 0, 0, 2, 2, 0}},
      {"without date", [](IdentityKeyOptions& o) { o.useDate = false; }, {1, 0, 0, 2, 0, 2}},
      {"without date, latest kept",
       [](IdentityKeyOptions& o) {
         o.useDate = false;
         o.keepRule = 2;
       },
       {2, 0, 0, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    IdentityKeyOptions options = AllParts();
    c.adjust(options);
    const brantic::DuplicateGroups groups = brantic::GroupDuplicates(records, options);
    EXPECT_EQ(groups.status, c.status) << c.name;
    // kept plus duplicates must equal the number of records with a nonzero status.
    EXPECT_EQ(groups.keptCount + groups.duplicateCount,
              static_cast<int32_t>(std::count_if(c.status.begin(), c.status.end(), [](int32_t s) { return s != 0; })))
        << c.name;
  }
}

}  // namespace
