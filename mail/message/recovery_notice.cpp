/*
 * Turns damage bits into readable text. DescribeRecoveryFlags picks the sentences of the set bits
 * in table order. BuildRecoveryNotice wraps them either as an HTML block with one list item per
 * sentence or as plain text between dashed rules. MarkRecoveredMessage applies both to a message.
 * Bits with no sentence add no text, and when no set bit has a sentence the notice is empty.
 */
#include "mail/message/recovery_notice.h"

#include <string_view>

#include "mail/archive/damage_flags.h"

namespace brantic {
namespace {

struct FlagSentence {
  uint32_t bit;
  std::string_view sentence;
};

// In the order the notice lists them.
constexpr FlagSentence kFlagSentences[] = {
    {kDamageBodyLost,
     "The message text was not recovered - the blocks holding it had already been reused."},
    {kDamageAttachmentWithoutData,
     "An attachment was found by name only - its contents are no longer in the file."},
    {kDamageZeroFilled,
     "Part of an attachment or of the message text is missing; the gap was filled with zeros so "
     "the rest could be kept."},
    {kDamageAttachmentIncomplete, "At least one attachment came back incomplete."},
    {kDamageRecipientsLost,
     "The list of recipients could not be read; only the display names remain."},
    {kDamageEmptyRow,
     "The message properties block was not found - only the entry in the index survived."},
    {kDamageFileCorrupted,
     "The map of named properties is lost, so custom and add-in properties are unavailable. "
     "Subject, sender, date, text and attachments are not affected."},
    {kDamageFolderTable, "A folder table was damaged; some of its contents may be missing."},
    {kDamageTableRowsLost, "A table was found but its rows were not."},
};

constexpr std::string_view kNoticeHeading =
    "This message was recovered from a damaged file and is incomplete.";
constexpr std::string_view kPlainHeading =
    "This message was recovered from a damaged file and is INCOMPLETE:";
constexpr std::string_view kHtmlOpening =
    "<hr><div style=\"font:12px sans-serif;color:#8a4b00;background:#fff6e5;border:1px solid "
    "#f0c68a;padding:8px;margin-top:12px\"><b>";
constexpr std::string_view kPartialPrefix = "[partial] ";
constexpr std::size_t kRuleLength = 45;

// Replaces <, > and & with entities; every other byte, quotes included, is copied as is.
void AppendEscapedHtml(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
}

std::string HtmlNotice(std::string_view text) {
  std::string html(kHtmlOpening);
  html += kNoticeHeading;
  html += "</b><ul>";
  std::size_t start = 0;
  // Each line becomes one <li>, and empty lines are skipped. The `start <= size` test lets a last
  // line without a line feed through: "A\nB" gives <li>A</li><li>B</li>.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      html += "<li>";
      AppendEscapedHtml(html, text.substr(start, end - start));
      html += "</li>";
    }
    start = end + 1;
  }
  html += "</ul></div>";
  return html;
}

std::string PlainNotice(std::string_view text) {
  const std::string rule(kRuleLength, '-');
  // Two leading CR LF pairs set the notice off from the body text; each rule is 45 dashes.
  std::string plain = "\r\n\r\n" + rule + "\r\n";
  plain += kPlainHeading;
  plain += "\r\n";
  for (const char c : text) {
    // Each line feed becomes CR LF.
    if (c == '\n') plain += '\r';
    plain += c;
  }
  plain += "\r\n" + rule + "\r\n";
  return plain;
}

}  // namespace

std::string DescribeRecoveryFlags(uint32_t flags) {
  std::string text;
  for (const FlagSentence& entry : kFlagSentences) {
    if ((flags & entry.bit) == 0) continue;
    if (!text.empty()) text += '\n';
    text += entry.sentence;
  }
  return text;
}

std::string BuildRecoveryNotice(uint32_t flags, bool html) {
  const std::string text = DescribeRecoveryFlags(flags);
  if (text.empty()) return {};
  return html ? HtmlNotice(text) : PlainNotice(text);
}

void MarkRecoveredMessage(PstMessage& message) {
  if ((message.recoveryFlags & kDamageMask) == 0) return;
  // The prefix check keeps the subject from gaining a second prefix.
  if (!message.subject.starts_with(kPartialPrefix))
    message.subject.insert(0, kPartialPrefix);
  if (!message.htmlBody.empty()) message.htmlBody += BuildRecoveryNotice(message.recoveryFlags, true);
  // Example: when both bodies are empty, the text body becomes the plain notice alone.
  if (!message.textBody.empty() || message.htmlBody.empty())
    message.textBody += BuildRecoveryNotice(message.recoveryFlags, false);
}

}  // namespace brantic
