/*
 * Collects the document-mode text and cuts trailing spaces, tabs and line ends; a text of blanks
 * only becomes empty.
 */
#include "mail/rtf/rtf_plain_text.h"

#include "mail/rtf/rtf_text_walker.h"

namespace brantic {

std::string RtfToPlainText(std::string_view rtf) {
  std::string text = CollectRtfText(rtf, RtfTextMode::kDocument);
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace brantic
