/*
 * Rewrites line ends to CRLF in one pass, and appends a final CRLF when it is missing.
 */
#include "mail/mime/line_ends.h"

namespace brantic {

std::string NormalizeLineEnds(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16 + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      result += "\r\n";
      // The LF of a CR LF pair is skipped, so the pair stays one line end rather than two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

void EnsureTrailingCrLf(std::string& text) {
  if (!text.ends_with("\r\n")) text += "\r\n";
}

}  // namespace brantic
