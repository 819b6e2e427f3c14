// Loading full message records over a fake libpff table: fields, recipients, damage flags,
// marking and the failure roads.
#include <gtest/gtest.h>

#include <mutex>

#include "mail/archive/damage_flags.h"
#include "mail/message/pst_message.h"
#include "mail/message/recipient_reader.h"
#include "mail/message/recovery_notice.h"
#include "mail/pff/message_property_ids.h"
#include "mail/pff/pff_item.h"
#include "tests/mail/rtf/compressed_rtf_builder.h"
#include "tests/mail/support/fake_archive_session.h"
#include "tests/mail/support/pst_log_capture.h"

using brantic::PstMessage;
using brantic::PstMessageInfo;
using brantic::PstRecipient;
using testsupport::FakeMessage;
using testsupport::FakeRecipient;
using testsupport::MakeAttachment;
using testsupport::MakeMail;

namespace {

// Builds one fake recipient-table row holding only the properties whose argument is non-empty, so
// a test can leave out the name, email or SMTP address entirely. An email also sets the address
// type to "SMTP". The type and record key are copied as given, and a missing type stays unset.
FakeRecipient Recipient(std::string name, std::string email, std::string smtp,
                        std::optional<uint32_t> type = std::nullopt, std::string recordKey = {}) {
  FakeRecipient row;
  if (!name.empty()) row.strings[brantic::kPropertyDisplayName] = std::move(name);
  if (!email.empty()) {
    row.strings[brantic::kPropertyEmailAddress] = std::move(email);
    row.strings[brantic::kPropertyAddressType] = "SMTP";
  }
  if (!smtp.empty()) row.strings[brantic::kPropertySmtpAddress] = std::move(smtp);
  row.recipientType = type;
  row.recordKey = std::move(recordKey);
  return row;
}

// Fixture over the fake archive session. A test pushes its mails into messages() before Open(),
// then reads them back by position, either as a full load through Load or as a bare recipient read
// through Recipients.
class MessageLoadTest : public testsupport::FakeArchiveFixture {
 protected:
  // Loads message `position` of the root folder.
  PstMessage Load(int32_t position, uint32_t rowFlags = 0, bool fromVirtualFolder = false) {
    PstMessageInfo row;
    row.folderIndex = 0;
    row.messageIndex = position;
    row.flags = rowFlags;
    row.fromVirtualFolder = fromVirtualFolder;
    PstMessage message;
    // A failed load is recorded without ending the test, so the caller still receives whatever the
    // load put into the message.
    EXPECT_TRUE(archive_.LoadMessageForRow(row, message, error_)) << error_;
    return message;
  }

  // ReadRecipients on message `position` of the root folder; the table's row count.
  int32_t Recipients(int32_t position, bool dropDuplicates, std::vector<PstRecipient>& rows) {
    // The lock is taken first, so by reverse destruction order both PffItem handles are released
    // before the mutex is unlocked.
    std::lock_guard<std::mutex> lock(archive_.mutex);
    PffItem folder;
    PffItem message;
    EXPECT_TRUE(archive_.OpenFolderItem(0, folder.out()));
    EXPECT_TRUE(archive_.GetMessageItem(folder.get(), 0, position, message.out()));
    GuardedPffCalls calls("test");
    // The return value counts every row of the table, while rows receives only the rows kept. The
    // two therefore differ when rows are empty or dropped as duplicates.
    return brantic::ReadRecipients(calls, message.get(), rows, dropDuplicates, 1 << 20);
  }

  // Folder 0 is the only folder these tests fill; entry i of this vector is loaded at position i.
  std::vector<FakeMessage>& messages() { return mailbox_.folders[0].messages; }

  testsupport::PstLogCapture log_;
};

// Each string field is paired with the property it must be read from. Message 0 sets all of them
// and message 1 none, so both the copying and the empty defaults are checked.
TEST_F(MessageLoadTest, EveryFieldFromItsEntry) {
  const struct {
    std::string PstMessage::*field;
    uint32_t property;
  } strings[] = {
      {&PstMessage::transportHeaders, 0x007D}, {&PstMessage::messageClass, 0x001A},
      {&PstMessage::senderName, 0x0C1A}, {&PstMessage::senderAddressType, 0x0C1E},
      {&PstMessage::senderEmailAddress, 0x0C1F}, {&PstMessage::senderSmtpAddress, 0x5D01},
      {&PstMessage::sentRepresentingName, 0x0042},
      {&PstMessage::sentRepresentingAddressType, 0x0064},
      {&PstMessage::sentRepresentingEmailAddress, 0x0065},
      {&PstMessage::sentRepresentingSmtpAddress, 0x5D02}, {&PstMessage::displayTo, 0x0E04},
      {&PstMessage::displayCc, 0x0E03}, {&PstMessage::displayBcc, 0x0E02},
      {&PstMessage::internetMessageId, 0x1035}, {&PstMessage::inReplyTo, 0x1042},
      {&PstMessage::references, 0x1039}, {&PstMessage::conversationTopic, 0x0070},
  };
  FakeMessage mail;
  // Every property gets its own value, "v" plus its number in decimal; for example, 0x007D gives
  // "v125". A field filled from the wrong property therefore fails the comparison below.
  for (const auto& entry : strings) mail.strings[entry.property] = "v" + std::to_string(entry.property);
  // The stored subject carries two bytes ahead of the text, and the load is expected to return
  // only "Hello".
  mail.strings[brantic::kPropertySubject] = std::string("\x01\x05Hello");
  // The distinct values 111, 222 and 333 tell apart submit, delivery and creation time.
  mail.times[0x0039] = 111;
  mail.times[0x0E06] = 222;
  mail.times[0x3007] = 333;
  mail.integers[0x0E07] = 0x11;
  mail.htmlBody = "<p>hi</p>";
  mail.plainBody = "hi";
  messages().push_back(mail);
  messages().push_back(MakeMail("Plain subject"));
  ASSERT_TRUE(Open()) << error_;

  // The row's damage flag and virtual-folder marking are passed in and must come out on the loaded
  // message.
  const PstMessage full = Load(0, brantic::kDamageFileCorrupted, true);
  for (const auto& entry : strings) {
    EXPECT_EQ(full.*entry.field, "v" + std::to_string(entry.property)) << entry.property;
  }
  EXPECT_EQ(full.subject, "Hello");
  EXPECT_EQ(full.submitTime, 111u);
  EXPECT_EQ(full.deliveryTime, 222u);
  EXPECT_EQ(full.creationTime, 333u);
  EXPECT_EQ(full.messageFlags, 0x11u);
  EXPECT_TRUE(full.hasMessageFlags);
  EXPECT_EQ(full.htmlBody, "<p>hi</p>");
  EXPECT_EQ(full.textBody, "hi");
  EXPECT_EQ(full.folderIndex, 0);
  EXPECT_EQ(full.messageIndex, 0);
  EXPECT_TRUE(full.fromVirtualFolder);
  EXPECT_EQ(full.recoveryFlags & brantic::kDamageFileCorrupted, brantic::kDamageFileCorrupted);

  // Built by MakeMail alone, so no flags property exists and hasMessageFlags must stay false.
  const PstMessage bare = Load(1);
  EXPECT_EQ(bare.subject, "Plain subject");
  EXPECT_EQ(bare.messageClass, "");
  EXPECT_EQ(bare.submitTime + bare.deliveryTime + bare.creationTime, 0u);
  EXPECT_FALSE(bare.hasMessageFlags);
  EXPECT_TRUE(bare.recipients.empty());
  EXPECT_EQ(bare.messageIndex, 1);
}

// The compressed RTF property is used only when no HTML body exists. RTF wrapping HTML yields
// HTML, RTF wrapping text yields text with CRLF for each paragraph, and plain RTF is turned into
// text. An existing HTML body leaves the RTF unused.
TEST_F(MessageLoadTest, AnRtfBodyFillsOnlyAMessageWithoutOtherBodies) {
  const struct {
    const char* what;
    std::string html;
    std::string rtf;
    const char* expectedHtml;
    const char* expectedText;
  } cases[] = {
      {"html inside", "", "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}Hi{\\*\\htmltag </p>}}", "<p>Hi</p>", ""},
      {"text inside", "", "{\\rtf1\\ansi\\fromtext Hi\\par}", "", "Hi\r\n"},
      {"own document", "", "{\\rtf1\\ansi \\'c0 bient\\'f4t\\par}", "", "\xc3\x80 bient\xc3\xb4t"},
      {"html body wins", "<b>html</b>", "{\\rtf1\\ansi other}", "<b>html</b>", ""},
  };
  for (const auto& c : cases) {
    FakeMessage mail = MakeMail(c.what);
    mail.htmlBody = c.html;
    // The builder turns the literal RTF text into a compressed RTF property value.
    mail.binaries[brantic::kPropertyRtfCompressed] = testsupport::LiteralCompressedRtfProperty(c.rtf);
    messages().push_back(mail);
  }
  ASSERT_TRUE(Open()) << error_;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const PstMessage full = Load(static_cast<int32_t>(i));
    EXPECT_EQ(full.htmlBody, cases[i].expectedHtml) << cases[i].what;
    EXPECT_EQ(full.textBody, cases[i].expectedText) << cases[i].what;
    // Each case ends with a body from one source, so none may be flagged as having lost it.
    EXPECT_EQ(full.recoveryFlags & brantic::kDamageBodyLost, 0u) << cases[i].what;
  }
}

// Of three table rows, the one holding only an address type is dropped, so the count is 3 but only
// two rows come back. A row stored without a type is read as type 1.
TEST_F(MessageLoadTest, RecipientRowsKeptDroppedAndTyped) {
  FakeMessage mail = MakeMail("r");
  FakeRecipient typeOnly;
  typeOnly.strings[brantic::kPropertyAddressType] = "SMTP";
  mail.recipients = {Recipient("Ann", "ann@example.org", "", std::nullopt),
                     typeOnly,
                     Recipient("", "", "bob@example.org", 2u)};
  messages().push_back(mail);
  ASSERT_TRUE(Open()) << error_;

  std::vector<PstRecipient> rows;
  EXPECT_EQ(Recipients(0, false, rows), 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Ann");
  EXPECT_EQ(rows[0].addressType, "SMTP");
  EXPECT_EQ(rows[0].emailAddress, "ann@example.org");
  EXPECT_EQ(rows[0].recipientType, 1);
  EXPECT_EQ(rows[1].smtpAddress, "bob@example.org");
  EXPECT_EQ(rows[1].recipientType, 2);
}

// With dropping on, two rows that differ only in the case of the SMTP address collapse to one,
// while different record keys or recipient types keep both. Without dropping, both rows stay in
// every case.
TEST_F(MessageLoadTest, DuplicateRecipientsDroppedOnlyWhenAsked) {
  const struct {
    const char* name;
    std::vector<FakeRecipient> table;
    std::size_t keptWhenDropping;
  } cases[] = {
      {"smtp differs in case", {Recipient("Ann", "", "Ann@Example.org"), Recipient("Ann", "", "ann@example.org")}, 1},
      {"record keys differ", {Recipient("Ann", "", "a@x", 1u, "k1"), Recipient("Ann", "", "a@x", 1u, "k2")}, 2},
      {"types differ", {Recipient("Ann", "", "a@x", 1u), Recipient("Ann", "", "a@x", 2u)}, 2},
  };
  for (const auto& c : cases) {
    FakeMessage mail = MakeMail(c.name);
    mail.recipients = c.table;
    messages().push_back(mail);
  }
  ASSERT_TRUE(Open()) << error_;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::vector<PstRecipient> kept;
    // The returned count is the table size, 2, whether or not a row was dropped.
    EXPECT_EQ(Recipients(static_cast<int32_t>(i), true, kept), 2);
    EXPECT_EQ(kept.size(), cases[i].keptWhenDropping);
    std::vector<PstRecipient> all;
    Recipients(static_cast<int32_t>(i), false, all);
    EXPECT_EQ(all.size(), 2u);
  }
}

TEST_F(MessageLoadTest, NoRecipientTableGivesNoRows) {
  messages().push_back(MakeMail("none"));
  // The hook removes the recipient call from the loaded API before the archive opens. The read
  // then gives zero rows instead of failing.
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_message_get_recipients = nullptr; })) << error_;
  std::vector<PstRecipient> rows;
  EXPECT_EQ(Recipients(0, false, rows), 0);
  EXPECT_TRUE(rows.empty());
}

TEST_F(MessageLoadTest, DamageFlagsOfTheLoad) {
  const auto attachment = [](std::size_t bytes) {
    return MakeAttachment("a.bin", std::string(bytes, 'a'));
  };
  // Two attachments of 6000 and 4000 bytes give 10000 bytes of data and no body. The first two
  // cases differ only in integer property 0x0E08: 20000 must set 0x0400, while 14000 must not.
  FakeMessage sized = MakeMail("sized", 0, {attachment(6000), attachment(4000)});
  // A body-less message in a virtual folder gets 0x0400 with no attachment sizes involved.
  // Recipient rows that are all empty give 0x1200. Zero-filled blocks met while reading the body
  // give 0x0010, plus 0x0800 when the message also has attachments.
  const struct {
    const char* name;
    FakeMessage message;
    bool fromVirtualFolder;
    uint32_t expected;  // within 0x1F38
  } cases[] = {
      {"no body, attachments far below the stored size",
       [&] { FakeMessage m = sized; m.integers[0x0E08] = 20000; return m; }(), false, 0x0400},
      {"no body, attachments near the stored size",
       [&] { FakeMessage m = sized; m.integers[0x0E08] = 14000; return m; }(), false, 0},
      {"no body in a virtual folder", MakeMail("v"), true, 0x0400},
      {"body in a virtual folder",
       [] { FakeMessage m = MakeMail("b"); m.plainBody = "text"; return m; }(), true, 0},
      {"recipient rows all empty",
       [] { FakeMessage m = MakeMail("e"); m.plainBody = "t"; m.recipients = {FakeRecipient{}, FakeRecipient{}}; return m; }(),
       false, 0x1200},
      {"zero-filled while loading",
       [] { FakeMessage m = MakeMail("z"); m.plainBody = "t"; m.zeroFilledBlocksOnBodyRead = 2; return m; }(),
       false, 0x0010},
      {"zero-filled in a message with attachments",
       [] { FakeMessage m = MakeMail("za", 0, {MakeAttachment("a", "data")}); m.plainBody = "t"; m.zeroFilledBlocksOnBodyRead = 1; return m; }(),
       false, 0x0810},
  };
  // Case i becomes message i of folder 0, which the loop below loads by the same index.
  for (const auto& c : cases) messages().push_back(c.message);
  ASSERT_TRUE(Open()) << error_;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const PstMessage message = Load(static_cast<int32_t>(i), 0, cases[i].fromVirtualFolder);
    // Masking with kDamageMask ignores any bits outside it.
    EXPECT_EQ(message.recoveryFlags & brantic::kDamageMask, cases[i].expected);
  }
}

TEST_F(MessageLoadTest, AttachmentsWithTheirDamage) {
  // The attachment list mixes one good file, one whose data is empty, and this item of type 'i'.
  testsupport::FakeAttachment attachedItem = MakeAttachment("", "internal item bytes");
  attachedItem.type = 'i';  // passed over, not kept as an empty attachment
  FakeMessage mail = MakeMail("att", 0, {MakeAttachment("a.txt", "alpha", "cid1"),
                                         MakeAttachment("lost.txt", ""), attachedItem});
  mail.plainBody = "t";
  messages().push_back(mail);
  ASSERT_TRUE(Open()) << error_;
  const PstMessage message = Load(0);
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(message.attachments[0].fileName, "a.txt");
  EXPECT_EQ(message.attachments[0].data, "alpha");
  EXPECT_EQ(message.attachments[0].contentId, "cid1");
  // Exact equality shows that the empty attachment sets only kDamageAttachmentWithoutData and that
  // the skipped 'i' item adds no flag.
  EXPECT_EQ(message.recoveryFlags & brantic::kDamageMask, brantic::kDamageAttachmentWithoutData);
}

// With tolerantMessages set before Open, each damaged message is marked on load. Its subject gets
// "[partial] " once, even when already prefixed, and the plain notice is appended to its text. An
// undamaged message comes back unchanged.
TEST_F(MessageLoadTest, TolerantLoadMarksDamagedMessages) {
  const auto zeroFilled = [](std::string subject) {
    FakeMessage m = MakeMail(std::move(subject));
    m.plainBody = "text";
    m.zeroFilledBlocksOnBodyRead = 1;
    return m;
  };
  messages().push_back(zeroFilled("Report"));
  messages().push_back(zeroFilled("[partial] Report"));
  FakeMessage sound = MakeMail("Sound");
  sound.plainBody = "text";
  messages().push_back(sound);
  archive_.tolerantMessages = true;
  ASSERT_TRUE(Open()) << error_;

  // Built for the zero-filled bit in plain-text form, the same notice the load is expected to
  // append.
  const std::string notice = brantic::BuildRecoveryNotice(brantic::kDamageZeroFilled, false);
  const PstMessage first = Load(0);
  EXPECT_EQ(first.subject, "[partial] Report");
  EXPECT_EQ(first.textBody, "text" + notice);
  EXPECT_EQ(Load(1).subject, "[partial] Report");
  const PstMessage untouched = Load(2);
  EXPECT_EQ(untouched.subject, "Sound");
  EXPECT_EQ(untouched.textBody, "text");
}

// Even when the load fails, the message is reset (the stale subject is cleared) and takes its
// folder, position, flags and virtual-folder marking from the row. This holds before the archive
// is open and after a bad folder or position.
TEST_F(MessageLoadTest, RowLoadFailuresKeepTheRowValuesAndReleaseTheLocks) {
  messages().push_back(MakeMail("one"));
  PstMessageInfo row;
  row.folderIndex = 0;
  row.messageIndex = 0;
  row.flags = 0x2000;
  row.fromVirtualFolder = true;
  PstMessage message;
  message.subject = "stale";
  EXPECT_FALSE(archive_.LoadMessageForRow(row, message, error_));
  EXPECT_EQ(error_, "Archive is not open.");
  EXPECT_EQ(message.subject, "");
  EXPECT_EQ(message.recoveryFlags, 0x2000u);
  EXPECT_TRUE(message.fromVirtualFolder);

  ASSERT_TRUE(Open()) << error_;
  const struct {
    int32_t folder, position;
    const char* error;
  } cases[] = {{7, 0, "Folder item unavailable."}, {0, 5, "Message not found in folder."}};
  for (const auto& c : cases) {
    row.folderIndex = c.folder;
    row.messageIndex = c.position;
    EXPECT_FALSE(archive_.LoadMessageForRow(row, message, error_));
    EXPECT_EQ(error_, c.error);
    EXPECT_EQ(message.folderIndex, c.folder);
    EXPECT_EQ(message.messageIndex, c.position);
    // After each failure the busy count is back to 0 and try_lock succeeds, so the failing path
    // left neither the counter raised nor the mutex held. The mutex is unlocked again for the next
    // iteration.
    EXPECT_EQ(archive_.busyCount.load(), 0);
    ASSERT_TRUE(archive_.mutex.try_lock());
    archive_.mutex.unlock();
  }
}

// With the attachment read call removed, both messages load without attachments. The note about it
// is logged once for the two loads, not once per message.
TEST_F(MessageLoadTest, WithoutAttachmentReadingOneNoteAndNoAttachments) {
  messages().push_back(MakeMail("a", 0, {MakeAttachment("a.txt", "alpha")}));
  messages().push_back(MakeMail("b", 0, {MakeAttachment("b.txt", "beta")}));
  ASSERT_TRUE(Open([](LibpffApi& api) { api.libpff_attachment_data_read_buffer = nullptr; }))
      << error_;
  EXPECT_TRUE(Load(0).attachments.empty());
  EXPECT_TRUE(Load(1).attachments.empty());
  const std::vector<std::string> notes = log_.SinkTextsTagged("nolk_source");
  EXPECT_EQ(std::count(notes.begin(), notes.end(),
                       "libpff has no attachment API - messages exported without attachments"),
            1);
}

// The injected fault strikes while reading the plain body. The HTML read before it is kept and the
// text stays empty. The recipient list comes back empty although the table has one row. The
// archive is marked faulted with no later library call, and one "seh" line names message_body.
TEST_F(MessageLoadTest, FaultInTheBodyKeepsWhatWasReadAndStopsTheFile) {
  FakeMessage mail = MakeMail("kept");
  mail.htmlBody = "<p>html</p>";
  mail.plainBody = "plain";
  mail.faultOnPlainBody = true;
  mail.recipients = {Recipient("Ann", "", "a@x")};
  messages().push_back(mail);
  ASSERT_TRUE(Open()) << error_;

  const PstMessage message = Load(0);
  EXPECT_EQ(message.subject, "kept");
  EXPECT_EQ(message.htmlBody, "<p>html</p>");
  EXPECT_EQ(message.textBody, "");
  EXPECT_TRUE(message.recipients.empty());
  EXPECT_TRUE(archive_.IsLibraryFaulted());
  EXPECT_EQ(counters().callsAfterFault, 0);
  const std::vector<std::string> faults = log_.SinkTextsTagged("seh");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("message_body"), std::string::npos) << faults[0];

  PstMessageInfo row;
  row.folderIndex = 0;
  row.messageIndex = 0;
  PstMessage again;
  // Once faulted, a further load fails at once with kLibraryFaultedText.
  EXPECT_FALSE(archive_.LoadMessageForRow(row, again, error_));
  EXPECT_EQ(error_, kLibraryFaultedText);
}

}  // namespace
