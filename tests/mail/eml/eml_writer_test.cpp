/*
 * Checks BuildEml on hand-made PstMessage records: which headers it writes and in what order, how
 * stored transport headers are copied and which missing ones are added, Message-ID forms and the
 * hash-based fallback, the recipient and From fallbacks, attachment numbering under relatedOnly,
 * and the Mozilla status lines. The helpers cut the header block off the built text, parse it
 * again with ParseHeaderBlock and look headers up by lower-case name. The last tests cover
 * ParseHeaderBlock on stray text and the mbox date format with the order of message times.
 */
#include "mail/eml/eml_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/eml/header_block.h"
#include "mail/eml/mbox_date.h"
#include "mail/export/fnv1a64.h"
#include "tests/mail/support/pst_log_capture.h"
#include "tests/mail/support/unix_filetime.h"

namespace {

using brantic::BuildEml;
using brantic::EmlBuildOptions;
using brantic::EmlBuildStats;
using brantic::PstMessage;
using brantic::PstRecipient;
using brantic::PwxAttachment;

// Keeps the writer's log lines in a scratch folder and lets the tests read them.
class BuildEmlTest : public ::testing::Test {
 protected:
  testsupport::PstLogCapture capture_;
};

// Both boolean options off, and "test.invalid" as the domain of synthesized Message-IDs.
const EmlBuildOptions kOptions{false, false, "test.invalid"};

struct Built {
  std::string text;
  EmlBuildStats stats;
};

// Seeds every output with a stale value (attachment count 99, "stale" text and error), so the
// checks prove BuildEml overwrites the stats and text and clears the error.
Built Build(const PstMessage& message, const EmlBuildOptions& options = kOptions) {
  Built built;
  built.stats.attachmentCount = 99;
  std::string error = "stale";
  built.text = "stale";
  EXPECT_TRUE(BuildEml(message, options, built.text, built.stats, error));
  EXPECT_EQ(error, "");
  return built;
}

// The header block runs up to the first empty line; the + 2 keeps the CRLF of the last header
// line.
std::string HeaderBlock(const std::string& text) { return text.substr(0, text.find("\r\n\r\n") + 2); }

std::vector<std::string> HeaderNames(const std::string& text) {
  std::vector<std::string> names;
  for (const brantic::HeaderLine& line : brantic::ParseHeaderBlock(HeaderBlock(text))) names.push_back(line.name);
  return names;
}

// Returns the whole text of the first header with that lower-case name, name and folds included,
// or an empty string when there is none.
std::string HeaderText(const std::string& text, const std::string& name) {
  for (const brantic::HeaderLine& line : brantic::ParseHeaderBlock(HeaderBlock(text))) {
    if (line.name == name) return line.text;
  }
  return {};
}

TEST_F(BuildEmlTest, FieldHeadersInOrderAndTheLogLine) {
  PstMessage message;
  message.folderIndex = 2;
  message.messageIndex = 7;
  message.subject = "S";
  message.senderSmtpAddress = "a@x.org";
  // The second row is empty in every field; the log still counts both rows (rcpt=2), while only
  // the first produces an address.
  message.recipients = {PstRecipient{"B", "SMTP", "b@x.org", "", 1}, PstRecipient{"", "", "", "", 2}};
  // Usable recipient rows take precedence, so this display string does not reach the To header.
  message.displayTo = "ignored";
  message.internetMessageId = "id@x.org";
  message.inReplyTo = "<p@x.org>";
  message.references = "<r@x.org>";
  message.conversationTopic = "Topic";
  // A submit time at the Unix epoch gives the Date line checked below.
  message.submitTime = testsupport::FiletimeFromUnixSeconds(0);
  message.textBody = "body";
  const Built built = Build(message);
  EXPECT_EQ(HeaderNames(built.text),
            (std::vector<std::string>{"date", "from", "to", "subject", "message-id", "in-reply-to",
                                      "references", "thread-topic", "mime-version", "content-type",
                                      "content-transfer-encoding"}));
  EXPECT_EQ(HeaderText(built.text, "date"), "Date: Thu, 1 Jan 1970 00:00:00 +0000");
  EXPECT_EQ(HeaderText(built.text, "message-id"), "Message-ID: <id@x.org>");
  EXPECT_FALSE(built.stats.usedTransportHeaders);
  EXPECT_FALSE(built.stats.synthesizedMessageId);
  EXPECT_EQ(built.stats.attachmentCount, 0u);
  EXPECT_EQ(built.stats.byteCount, built.text.size());
  // The single log line carries the folder and message indexes, path=B for a message built from
  // fields (path=A when stored headers are used, as in the next test), the recipient and
  // attachment counts, the byte count equal to the text size, and synthid=0.
  EXPECT_EQ(capture_.SinkLines(), (std::vector<std::string>{
                                     "eml_build | f=2 m=7 path=B rcpt=2 att=0 bytes=" +
                                     std::to_string(built.text.size()) + " synthid=0"}));
}

TEST_F(BuildEmlTest, StoredHeadersAreCopiedAndOnlyMissingOnesAdded) {
  PstMessage message;
  // The stored block has its own MIME headers, Content-ID and X-Mozilla-Keys; the expected names
  // show those are dropped, the other stored headers are kept in order, the missing To and
  // Message-ID are added after them, and the writer's own MIME headers come last.
  message.transportHeaders =
      "Date: Mon, 4 Mar 2024 10:00:00 +0000\r\nFROM: x@y.org\r\nSubject: stored\r\n"
      "Content-Type: text/plain\r\n  ; charset=x\r\nMIME-Version: 1.0\r\nContent-ID: <c>\r\n"
      "X-Mozilla-Keys: k\r\nX-Long: " + std::string(1200, 'a') + " b\r\n"
      "X-Folded: " + std::string(1200, 'c') + "\r\n d\r\n";
  message.subject = "field subject";
  message.senderSmtpAddress = "z@y.org";
  message.recipients = {PstRecipient{"", "", "to@y.org", "", 1}};
  message.submitTime = 1;
  const Built built = Build(message);
  EXPECT_EQ(HeaderNames(built.text),
            (std::vector<std::string>{"date", "from", "subject", "x-long", "x-folded", "to",
                                      "message-id", "mime-version", "content-type",
                                      "content-transfer-encoding"}));
  // The stored Subject wins over the field subject.
  EXPECT_EQ(HeaderText(built.text, "subject"), "Subject: stored");
  // A stored header is copied as written, including the name's letter case.
  EXPECT_EQ(HeaderText(built.text, "from"), "FROM: x@y.org");
  // X-Long's 1200 a's without a space are split: the first line holds the 8 bytes of "X-Long: "
  // plus 989 a's, the other 211 a's go on a continuation line, and " b" ends on its own
  // continuation line.
  EXPECT_EQ(HeaderText(built.text, "x-long"), "X-Long: " + std::string(989, 'a') + "\r\n " +
                                                  std::string(211, 'a') + "\r\n b");
  // A header that already carries a fold is copied as stored, all 1200 c's on its first line.
  EXPECT_EQ(HeaderText(built.text, "x-folded"), "X-Folded: " + std::string(1200, 'c') + "\r\n d");
  EXPECT_TRUE(built.stats.usedTransportHeaders);
  // Neither the stored headers nor the fields hold a Message-ID, so one is synthesized.
  EXPECT_TRUE(built.stats.synthesizedMessageId);
  EXPECT_NE(capture_.SinkLines().at(0).find("path=A"), std::string::npos);
  EXPECT_NE(capture_.SinkLines().at(0).find("synthid=1"), std::string::npos);
}

TEST_F(BuildEmlTest, RecoveredSubjectReplacesTheStoredOne) {
  PstMessage message;
  message.transportHeaders = "Subject: old\r\n";
  message.subject = "[partial] caf\xC3\xA9";
  // The field subject replaces the stored "old" one and, not being ASCII, is written as a single
  // UTF-8 base64 encoded word.
  EXPECT_EQ(HeaderText(Build(message).text, "subject"), "Subject: =?UTF-8?B?W3BhcnRpYWxdIGNhZsOp?=");
}

TEST_F(BuildEmlTest, MessageIdForms) {
  const struct {
    std::string stored;
    std::string header;
  } cases[] = {{" <a@b> ", "Message-ID: <a@b>"}, {"a@b", "Message-ID: <a@b>"}};
  for (const auto& c : cases) {
    PstMessage message;
    message.internetMessageId = c.stored;
    EXPECT_EQ(HeaderText(Build(message).text, "message-id"), c.header);
  }
  PstMessage embedded;
  embedded.subject = "x";
  // The expected hash uses the subject's FNV-1a 64 hash as the seed for hashing "-1/-1/0/0", and
  // MessageHash must give that same value for this record.
  const std::uint64_t hash = Fnv1a64("-1/-1/0/0", Fnv1a64("x"));
  EXPECT_EQ(brantic::MessageHash(embedded), hash);
  const Built built = Build(embedded);
  // The synthesized ID is "nolk-" and the hash in hex, at the domain from the options.
  EXPECT_EQ(HeaderText(built.text, "message-id"), "Message-ID: <nolk-" + FormatHex64(hash) + "@test.invalid>");
  EXPECT_TRUE(built.stats.synthesizedMessageId);
}

TEST_F(BuildEmlTest, EmptyMessageEndsAfterTheBlankLine) {
  const Built built = Build(PstMessage{});
  // Even an empty record gets a text/plain part header, and the text ends right after the empty
  // line with no body bytes.
  EXPECT_TRUE(built.text.ends_with("Content-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Transfer-Encoding: 7bit\r\n\r\n"));
  EXPECT_EQ(HeaderNames(built.text),
            (std::vector<std::string>{"message-id", "mime-version", "content-type",
                                      "content-transfer-encoding"}));
}

TEST_F(BuildEmlTest, DisplayListsWhenNoRecipientRowIsUsable) {
  PstMessage message;
  // A row whose only name field is a space counts as unusable, so the display strings are used
  // instead.
  message.recipients = {PstRecipient{" ", "", "", "", 1}};
  message.displayTo = "Ann; Bob";
  message.displayCc = "Carol";
  message.displayBcc = "Dan";
  const std::string text = Build(message).text;
  // A display string is split at ";" and each name is written with an empty address.
  EXPECT_EQ(HeaderText(text, "to"), "To: Ann <>, Bob <>");
  EXPECT_EQ(HeaderText(text, "cc"), "Cc: Carol <>");
  EXPECT_EQ(HeaderText(text, "bcc"), "Bcc: Dan <>");
}

TEST_F(BuildEmlTest, FromFallsBackToSentRepresenting) {
  PstMessage message;
  message.senderName = "Only a name";
  message.sentRepresentingName = "Boss";
  message.sentRepresentingEmailAddress = "boss@x.org";
  // A sender name with no address does not make a From on its own, so the sent-representing name
  // and address are used.
  EXPECT_EQ(HeaderText(Build(message).text, "from"), "From: Boss <boss@x.org>");
}

TEST_F(BuildEmlTest, RelatedOnlyCountsAndNumbersTheRemainingParts) {
  PstMessage message;
  message.htmlBody = "<img>";
  // Only the first attachment lacks a content ID; the other two carry "a" and "<b>" and set the
  // fourth field.
  message.attachments = {PwxAttachment{"", "", "", false, "x"}, PwxAttachment{"", "", "a", true, "1"},
                         PwxAttachment{"", "", "<b>", true, "2"}};
  EmlBuildOptions options = kOptions;
  options.relatedOnly = true;
  const Built related = Build(message, options);
  // relatedOnly leaves out the first attachment; the two kept are numbered from 1, so no
  // attachment3.bin appears.
  EXPECT_EQ(related.stats.attachmentCount, 2u);
  EXPECT_NE(related.text.find("name=\"attachment1.bin\""), std::string::npos);
  EXPECT_NE(related.text.find("name=\"attachment2.bin\""), std::string::npos);
  EXPECT_EQ(related.text.find("attachment3.bin"), std::string::npos);
  EXPECT_NE(related.text.find("Content-ID: <b>"), std::string::npos);
  // Without the plain attachment the message is multipart/related with an HTML root and no mixed
  // wrapper.
  EXPECT_EQ(related.text.find("multipart/mixed"), std::string::npos);
  EXPECT_NE(HeaderText(related.text, "content-type").find("type=\"text/html\""), std::string::npos);

  const Built all = Build(message);
  EXPECT_EQ(all.stats.attachmentCount, 3u);
  // Without relatedOnly all three are written and the top part becomes multipart/mixed.
  EXPECT_NE(HeaderText(all.text, "content-type").find("multipart/mixed"), std::string::npos);
}

TEST_F(BuildEmlTest, PassedOverAttachedItemsWriteNoPart) {
  PstMessage message;
  PwxAttachment passedOver;
  // An attached item with otherwise default fields writes no part and takes no number, so the next
  // attachment is attachment1.bin.
  passedOver.isAttachedItem = true;
  message.attachments = {passedOver, PwxAttachment{"", "", "", false, "x"}};
  const Built built = Build(message);
  EXPECT_EQ(built.stats.attachmentCount, 1u);
  EXPECT_NE(built.text.find("name=\"attachment1.bin\""), std::string::npos);
  EXPECT_EQ(built.text.find("attachment2.bin"), std::string::npos);
}

TEST_F(BuildEmlTest, MozillaStatusLines) {
  const struct {
    bool hasFlags;
    std::uint32_t flags;
    const char* status;
  } cases[] = {{true, 1, "0001"}, {true, 0x21, "0001"}, {true, 0, "0000"}, {false, 1, "0000"}};
  for (const auto& c : cases) {
    PstMessage message;
    message.hasMessageFlags = c.hasFlags;
    message.messageFlags = c.flags;
    EmlBuildOptions options = kOptions;
    options.mozillaStatus = true;
    // With mozillaStatus both lines come before every other header, and X-Mozilla-Status2 is all
    // zeros in each case.
    EXPECT_TRUE(Build(message, options).text.starts_with(std::string("X-Mozilla-Status: ") + c.status +
                                                         "\r\nX-Mozilla-Status2: 00000000\r\n"));
  }
}

TEST(ParseHeaderBlock, ContinuationsEmptyLinesAndStrayText) {
  // The leading " lost" has no header to continue and is dropped, the empty line and "no colon"
  // are skipped, and a lone LF or CR ends a line too. Names are trimmed and lower-cased while the
  // text keeps "B :2", and a continuation is joined with CRLF.
  const auto headers = brantic::ParseHeaderBlock(" lost\nA: 1\n\tmore\r\n\r\nno colon\rB :2\r\n x");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].name, "a");
  EXPECT_EQ(headers[0].text, "A: 1\r\n\tmore");
  EXPECT_EQ(headers[1].name, "b");
  EXPECT_EQ(headers[1].text, "B :2\r\n x");
}

TEST(MboxDate, MessageTimeAndSeparatorDate) {
  // A zero time prints as the Unix epoch, and a day of month below 10 is padded with a space ("Jan
  // 1").
  EXPECT_EQ(brantic::FormatMboxDate(0), "Thu Jan  1 00:00:00 1970");
  EXPECT_EQ(brantic::FormatMboxDate(testsupport::FiletimeFromUnixSeconds(1709647629)),
            "Tue Mar  5 14:07:09 2024");
  EXPECT_EQ(brantic::FormatMboxDate(testsupport::FiletimeFromUnixSeconds(1733788800)),
            "Tue Dec 10 00:00:00 2024");
  PstMessage message;
  message.creationTime = 3;
  // GetMessageTime prefers the delivery time, then the submit time, then the creation time; each
  // step sets a higher-priority field and sees it win.
  EXPECT_EQ(brantic::GetMessageTime(message), 3u);
  message.submitTime = 2;
  EXPECT_EQ(brantic::GetMessageTime(message), 2u);
  message.deliveryTime = 1;
  EXPECT_EQ(brantic::GetMessageTime(message), 1u);
}

}  // namespace
