/*
 * Escapes text for HTML, and turns an HTML file into a readable text file through
 * HtmlToReadableText and platform::WriteFileAside.
 */
#include "mail/helpers/html_text.h"

#include "mail/helpers/file_helpers.h"
#include "mail/helpers/readable_text.h"
#include "platform/aside_file.h"

bool HtmlFileToTextFile(const std::filesystem::path& htmlPath, const std::filesystem::path& textPath,
                        std::string& error, std::error_code* writeError) {
  error.clear();
  std::string html;
  if (!ReadFileBytes(htmlPath, html)) {
    error = "Cannot read HTML for text export.";
    return false;
  }
  // writeError is set whether or not the write failed, so an earlier value in it never survives.
  const std::error_code written = platform::WriteFileAside(textPath, HtmlToReadableText(html));
  if (writeError != nullptr) *writeError = written;
  if (written) {
    error = "Cannot write text file. " + CannotWriteText(textPath, written);
    return false;
  }
  return true;
}

std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  // Escaping only lengthens the text, so the input size is a lower bound.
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
