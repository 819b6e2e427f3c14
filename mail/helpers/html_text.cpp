#include "mail/helpers/html_text.h"

#include "mail/helpers/file_helpers.h"
#include "platform/aside_file.h"

namespace {

// True when tag starts at position and at least one more byte follows it.
bool TagFollowedByText(std::string_view html, std::size_t position, std::string_view tag) {
  return html.size() - position > tag.size() && html.substr(position, tag.size()) == tag;
}

bool IsLineBreakTag(std::string_view html, std::size_t position) {
  return TagFollowedByText(html, position, "<br>") || TagFollowedByText(html, position, "<BR>") ||
         TagFollowedByText(html, position, "<p>") || TagFollowedByText(html, position, "<P>");
}

}  // namespace

std::string StripHtmlTags(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  bool inTag = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '<') {
      inTag = true;
      if (IsLineBreakTag(html, i)) text += '\n';
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      text += c;
    }
  }
  return text;
}

bool HtmlFileToTextFile(const std::filesystem::path& htmlPath, const std::filesystem::path& textPath,
                        std::string& error, std::error_code* writeError) {
  error.clear();
  std::string html;
  if (!ReadFileBytes(htmlPath, html)) {
    error = "Cannot read HTML for text export.";
    return false;
  }
  const std::error_code written = platform::WriteFileAside(textPath, StripHtmlTags(html));
  if (writeError != nullptr) *writeError = written;
  if (written) {
    error = "Cannot write text file.";
    return false;
  }
  return true;
}

std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char byte : text) {
    switch (byte) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += byte; break;
    }
  }
  return escaped;
}
