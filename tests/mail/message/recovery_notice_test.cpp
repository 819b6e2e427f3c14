// The damage flags in words: sentences, notice blocks and the marking of damaged messages.
#include <gtest/gtest.h>

#include <string>

#include "mail/message/recovery_notice.h"

using brantic::BuildRecoveryNotice;
using brantic::DescribeRecoveryFlags;
using brantic::MarkRecoveredMessage;
using brantic::PstMessage;

namespace {

// Expected sentences, one per flag that has one, in the order DescribeRecoveryFlags emits them.
const std::string kBodyLost =
    "The message text was not recovered - the blocks holding it had already been reused.";
const std::string kNameOnly =
    "An attachment was found by name only - its contents are no longer in the file.";
const std::string kZeroFilled =
    "Part of an attachment or of the message text is missing; the gap was filled with zeros so "
    "the rest could be kept.";
const std::string kIncomplete = "At least one attachment came back incomplete.";
const std::string kRecipients =
    "The list of recipients could not be read; only the display names remain.";
const std::string kEmptyRow =
    "The message properties block was not found - only the entry in the index survived.";
const std::string kNamedProperties =
    "The map of named properties is lost, so custom and add-in properties are unavailable. "
    "Subject, sender, date, text and attachments are not affected.";
const std::string kFolderTable = "A folder table was damaged; some of its contents may be missing.";
const std::string kTableRows = "A table was found but its rows were not.";
// The 45-dash rule that frames the plain-text notice.
const std::string kRule(45, '-');

// Sentences are joined by "\n" with no trailing one. 0x2000 alone has no sentence and adds none
// next to 0x0080. All bits set give all nine sentences in this fixed order.
TEST(RecoveryNoticeTest, SentencesOfTheSetBitsInNoticeOrder) {
  const struct {
    uint32_t flags;
    std::string text;
  } cases[] = {
      {0, ""},
      {0x2000, ""},
      {0x0408, kBodyLost + "\n" + kNameOnly},
      {0x1200, kRecipients + "\n" + kTableRows},
      {0x0080 | 0x2000, kNamedProperties},
      {0xFFFFFFFF, kBodyLost + "\n" + kNameOnly + "\n" + kZeroFilled + "\n" + kIncomplete + "\n" +
                       kRecipients + "\n" + kEmptyRow + "\n" + kNamedProperties + "\n" +
                       kFolderTable + "\n" + kTableRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(DescribeRecoveryFlags(c.flags), c.text);
  }
}

// The plain notice starts with two CRLFs, then the rule, a heading, one CRLF-ended line per
// sentence and the closing rule; MarkRecoveredMessage appends it straight after the existing text.
TEST(RecoveryNoticeTest, PlainNoticeBetweenRulesWithCrLf) {
  EXPECT_EQ(BuildRecoveryNotice(0x0010, false),
            "\r\n\r\n" + kRule + "\r\nThis message was recovered from a damaged file and is "
            "INCOMPLETE:\r\n" + kZeroFilled + "\r\n" + kRule + "\r\n");
  EXPECT_EQ(BuildRecoveryNotice(0x0408, false),
            "\r\n\r\n" + kRule + "\r\nThis message was recovered from a damaged file and is "
            "INCOMPLETE:\r\n" + kBodyLost + "\r\n" + kNameOnly + "\r\n" + kRule + "\r\n");
}

// The HTML form holds no line breaks: a styled div with a bold heading and one list item per
// sentence.
TEST(RecoveryNoticeTest, HtmlNoticeListsOneItemPerSentence) {
  EXPECT_EQ(BuildRecoveryNotice(0x0408, true),
            "<hr><div style=\"font:12px sans-serif;color:#8a4b00;background:#fff6e5;border:1px "
            "solid #f0c68a;padding:8px;margin-top:12px\"><b>This message was recovered from a "
            "damaged file and is incomplete.</b><ul><li>" + kBodyLost + "</li><li>" + kNameOnly +
            "</li></ul></div>");
}

// Flags without any sentence give an empty notice in both forms.
TEST(RecoveryNoticeTest, NoNoticeWithoutABitThatHasASentence) {
  for (const bool html : {false, true}) {
    EXPECT_EQ(BuildRecoveryNotice(0, html), "");
    EXPECT_EQ(BuildRecoveryNotice(0x2000, html), "");
  }
}

// Marking adds "[partial] " only when it is absent, even to an empty subject. Each notice is
// appended only to a non-empty body, except that a message with no bodies receives the plain
// notice as its text.
TEST(RecoveryNoticeTest, MarkingPrefixesTheSubjectOnceAndAppendsTheNotices) {
  const std::string plain = BuildRecoveryNotice(0x0010, false);
  const std::string html = BuildRecoveryNotice(0x0010, true);
  const struct {
    const char* name;
    uint32_t flags;
    std::string subject, htmlBody, textBody;
    std::string wantSubject, wantHtml, wantText;
  } cases[] = {
      {"no bodies", 0x0010, "Hello", "", "", "[partial] Hello", "", plain},
      {"already prefixed", 0x0010, "[partial] Hello", "", "t", "[partial] Hello", "", "t" + plain},
      {"html only", 0x0010, "", "<p>x</p>", "", "[partial] ", "<p>x</p>" + html, ""},
      {"both bodies", 0x0010, "S", "<p>x</p>", "t", "[partial] S", "<p>x</p>" + html, "t" + plain},
      {"named properties only", 0x0080, "S", "h", "t", "S", "h", "t"},
      {"recovered item only", 0x2000, "S", "", "", "S", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PstMessage message;
    message.recoveryFlags = c.flags;
    message.subject = c.subject;
    message.htmlBody = c.htmlBody;
    message.textBody = c.textBody;
    MarkRecoveredMessage(message);
    EXPECT_EQ(message.subject, c.wantSubject);
    EXPECT_EQ(message.htmlBody, c.wantHtml);
    EXPECT_EQ(message.textBody, c.wantText);
  }
}

}  // namespace
