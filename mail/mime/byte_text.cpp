/*
 * Thin wrappers over platform text routines, plus a pass that flattens line breaks.
 */
#include "mail/mime/byte_text.h"

#include <algorithm>

#include "platform/text.h"

namespace brantic {

std::string TrimWhitespace(std::string_view text) {
  return std::string(platform::Trim(text, " \t\r\n"));
}

std::string LowerAscii(std::string_view text) {
  return platform::AsciiLower(text);
}

std::string CrLfToSpace(std::string_view text) {
  std::string result(text);
  // Each byte is replaced on its own, so CR LF becomes two blanks.
  std::replace_if(result.begin(), result.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return result;
}

}  // namespace brantic
