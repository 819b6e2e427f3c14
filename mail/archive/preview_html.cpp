/*
 * Builds the preview page in one of two ways: the header block is slipped into an HTML body that
 * is already a whole document, or a fragment or escaped plain text is wrapped into a new UTF-8
 * page. NewPageStart opens such a page with the title and the header. BuildPreviewHeader escapes
 * every row value it shows, while an HTML body goes in unescaped. The bodiless page uses the same
 * start and then lists the attachment names.
 */
#include "mail/archive/preview_html.h"

#include "mail/helpers/rfc822_date.h"
#include "mail/mime/display_name.h"
#include "platform/text.h"

namespace {

// How far into a body to look for the start of a whole document.
constexpr std::size_t kDocumentSniffBytes = 64;
// A body shorter than five bytes cannot hold "<html" and is never taken for a whole document.
constexpr std::size_t kMinDocumentBytes = 5;

bool IsWholeDocument(std::string_view body) {
  if (body.size() < kMinDocumentBytes) return false;
  // Only the first 64 bytes are lowered and searched, so a document whose "<html" comes after a
  // long comment or lead is wrapped as a fragment.
  const std::string start = platform::AsciiLower(body.substr(0, kDocumentSniffBytes));
  return start.find("<html") != std::string::npos || start.find("<!doctype") != std::string::npos;
}

void AppendHeaderRow(std::string& block, std::string_view label, std::string_view value) {
  block.append("<div><b>").append(label).append(":</b> ").append(HtmlEscape(value)).append("</div>");
}

}  // namespace

std::string InsertAfterBodyTag(std::string_view document, std::string_view text) {
  const std::size_t bodyTag = platform::AsciiLower(document).find("<body");
  const std::size_t tagEnd = bodyTag == std::string::npos ? bodyTag : document.find('>', bodyTag);
  // When there is no "<body" or no '>' after it, as in a document cut off at "<body", the text
  // goes in front of the whole document.
  if (tagEnd == std::string_view::npos) {
    std::string page(text);
    page.append(document);
    return page;
  }
  std::string page(document.substr(0, tagEnd + 1));
  page.append(text).append(document.substr(tagEnd + 1));
  return page;
}

std::string BuildPreviewHeader(const brantic::PstMessageInfo& row) {
  std::string block = "<div style=\"font-family:Segoe UI,Arial,sans-serif;font-size:13px;margin-bottom:12px;\">";
  if (!row.senderName.empty() || !row.senderAddress.empty()) {
    block.append("<div><b>From:</b> ").append(HtmlEscape(brantic::ShownDisplayName(row.senderName)));
    if (!row.senderAddress.empty()) block.append(" &lt;").append(HtmlEscape(row.senderAddress)).append("&gt;");
    block.append("</div>");
  }
  const std::string date = FormatRfc822Date(row.deliveryTime);
  if (!date.empty()) AppendHeaderRow(block, "Date", date);
  const std::string to = brantic::ShownDisplayList(row.displayTo);
  if (!to.empty()) AppendHeaderRow(block, "To", to);
  if (!row.subject.empty()) AppendHeaderRow(block, "Subject", brantic::WithoutBidiControls(row.subject));
  block.append("<hr/></div>");
  return block;
}

namespace {

// A new UTF-8 page up to and including the header block.
std::string NewPageStart(const brantic::PstMessageInfo& row) {
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
  page.append(HtmlEscape(brantic::WithoutBidiControls(row.subject))).append("</title></head><body>").append(BuildPreviewHeader(row));
  return page;
}

}  // namespace

std::string BuildPreviewHtml(const brantic::PstMessageInfo& row, std::string_view body, PreviewBodyKind kind) {
  std::string withoutNul;
  // The copy is made only when a NUL is present; other bodies are used as given.
  if (body.find('\0') != std::string_view::npos) {
    withoutNul.assign(body);
    std::erase(withoutNul, '\0');
    body = withoutNul;
  }
  // Only kHtml bodies are sniffed, so a plain-text body that starts with "<html" is still escaped
  // into a new page.
  if (kind == PreviewBodyKind::kHtml && IsWholeDocument(body)) return InsertAfterBodyTag(body, BuildPreviewHeader(row));
  std::string page = NewPageStart(row);
  if (kind == PreviewBodyKind::kHtml) {
    page.append("<div>").append(body).append("</div>");
  } else {
    page.append("<pre style=\"white-space:pre-wrap;font-family:Segoe UI,Arial,sans-serif;\">")
        .append(HtmlEscape(body))
        .append("</pre>");
  }
  page.append("</body></html>");
  return page;
}

std::string BuildBodilessPreviewHtml(const brantic::PstMessageInfo& row,
                                     const std::vector<std::string>& attachmentNames) {
  std::string page = NewPageStart(row);
  if (!attachmentNames.empty()) {
    page.append("<div style=\"font-family:Segoe UI,Arial,sans-serif;font-size:13px;\"><b>Attachments:</b><ul>");
    for (const std::string& name : attachmentNames) {
      // An empty name shows the literal placeholder; other names lose their bidirectional controls
      // and are then escaped.
      page.append("<li>").append(name.empty() ? "(no name)" : HtmlEscape(brantic::WithoutBidiControls(name))).append("</li>");
    }
    page.append("</ul></div>");
  }
  page.append("</body></html>");
  return page;
}
