/*
 * Renders a message through the tolerant reader when MIME loading failed. ReadTolerant loads the
 * file and runs TolerantParse. LetterWithAttachedLetters builds the header rows through
 * TolerantHeaderRow, the body, the attachment list and, by recursion, each attached message.
 * TolerantLetterHtml adds the recovered notice once after everything, so nested letters never
 * repeat it. TolerantRenderPage wraps the letter in a page and writes index.html, while
 * TolerantLetterFromFile returns only the fragment.
 */
#include "emlconv/tolerant_page.h"

#include "emlconv/header_cut.h"
#include "emlconv/page_shell.h"
#include "mail/helpers/file_helpers.h"
#include "mail/helpers/html_text.h"
#include "mail/mime/display_name.h"
#include "platform/aside_file.h"

namespace quillfen {
namespace {

constexpr const char* kRecoveredNotice =
    "Recovered message: this email did not follow the mail format strictly, so it was read in a tolerant "
    "mode. Text and attachment names may be incomplete.";

bool ReadTolerant(const std::filesystem::path& emlPath, TolerantMessage& message) {
  std::string text;
  // An empty file fails before any parsing.
  return ReadFileBytes(emlPath, text) && !text.empty() && TolerantParse(text, message);
}

}  // namespace

std::string TolerantHeaderRow(std::string_view label, std::string_view value) {
  if (value.empty()) return std::string();
  // The value goes through ShownHeaderText and is escaped, while the label is inserted unescaped.
  return "<tr><td class=\"lbl\">" + std::string(label) + "</td><td>" + HtmlEscape(ShownHeaderText(value)) + "</td></tr>";
}

namespace {

// Header table, body and attachment list, then the attached messages as letters of their own.
std::string LetterWithAttachedLetters(const TolerantMessage& message) {
  // Rows with empty values are left out, and the rest keep the order From, Date, To, Cc, Subject.
  // bodyHtml is inserted as read, without escaping.
  std::string html = "<table class=\"hdr\">";
  html += TolerantHeaderRow("From", message.from);
  html += TolerantHeaderRow("Date", message.date);
  html += TolerantHeaderRow("To", message.to);
  html += TolerantHeaderRow("Cc", message.cc);
  html += TolerantHeaderRow("Subject", message.subject);
  html += "</table><div class=\"body\">" + message.bodyHtml + "</div>";
  if (!message.attachmentNames.empty()) {
    html += "<div class=\"att\"><strong>Attachments:</strong><ul>";
    for (const std::string& name : message.attachmentNames) {
      // Bidirectional control characters are removed from the name before it is escaped.
      html += "<li>" + HtmlEscape(brantic::WithoutBidiControls(name)) + "</li>";
    }
    html += "</ul></div>";
  }
  if (message.partsNotRead != 0) {
    html += "<div class=\"att\"><em>" + std::to_string(message.partsNotRead) + " more parts are not shown: a message is read up to " +
            std::to_string(kMaxTolerantParts) + " parts.</em></div>";
  }
  for (const TolerantMessage& attached : message.attachedMessages) {
    // kAttachedLetterOpen opens the element that the "</div>" closes around each nested letter.
    html.append(kAttachedLetterOpen).append(LetterWithAttachedLetters(attached)).append("</div>");
  }
  return html;
}

}  // namespace

std::string TolerantLetterHtml(const TolerantMessage& message) {
  return LetterWithAttachedLetters(message) + "<div class=\"att\"><em>" + HtmlEscape(kRecoveredNotice) + "</em></div>";
}

bool TolerantRenderPage(const std::filesystem::path& emlPath, const std::filesystem::path& jobFolder,
                        EmlHtmlResult& result, std::string& error) {
  TolerantMessage message;
  if (!ReadTolerant(emlPath, message)) {
    error = "Cannot read EML file.";
    return false;
  }
  const std::filesystem::path indexPath = jobFolder / "index.html";
  // A non-zero error code means the write failed. result is filled only after a successful write.
  if (const std::error_code written =
          platform::WriteFileAside(indexPath, SingleLetterPage(message.subject, TolerantLetterHtml(message)))) {
    error = CannotWriteText(indexPath, written);
    return false;
  }
  result.indexPath = indexPath;
  result.jobFolder = jobFolder;
  return true;
}

bool TolerantLetterFromFile(const std::filesystem::path& emlPath, std::string& fragment) {
  TolerantMessage message;
  if (!ReadTolerant(emlPath, message)) return false;
  fragment = TolerantLetterHtml(message);
  return true;
}

}  // namespace quillfen
