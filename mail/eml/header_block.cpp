/*
 * Splits a stored header block into its headers, keeping their order. Line ends are normalised to
 * CRLF first, and each continuation line is folded into the text of the header before it.
 */
#include "mail/eml/header_block.h"

#include "mail/mime/byte_text.h"
#include "mail/mime/line_ends.h"

namespace brantic {

std::vector<HeaderLine> ParseHeaderBlock(std::string_view block) {
  const std::string text = NormalizeLineEnds(block);
  std::vector<HeaderLine> headers;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    // This skips the CRLF. After a last line without one, `pos` passes the end and the loop stops.
    pos = end + 2;
    if (line.empty()) continue;
    if (line.front() == ' ' || line.front() == '\t') {
      if (!headers.empty()) {
        headers.back().text += "\r\n";
        headers.back().text += line;
      }
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // For example, " Subject : Hi" gets the name "subject" and keeps its whole line as its text.
    headers.push_back(HeaderLine{LowerAscii(TrimWhitespace(line.substr(0, colon))), std::string(line)});
  }
  return headers;
}

}  // namespace brantic
