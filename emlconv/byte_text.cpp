/*
 * Byte-level text helpers: ASCII classes, plus trimming and case handled by the platform text
 * library, a strict UTF-8 check, and substring search over memmem.
 */
#include "emlconv/byte_text.h"

#include <cstring>

#include "platform/text.h"

namespace quillfen {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view TrimSpacesView(std::string_view text) {
  return platform::Trim(text, " \t\r\n\v\f");
}

std::string TrimSpaces(std::string_view text) { return std::string(TrimSpacesView(text)); }

std::string ToLowerAscii(std::string_view text) { return platform::AsciiLower(text); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and values
    // above U+10FFFF (F4); for example, E0 80 80 fails because 0x80 < 0xA0.
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 are refused as leads because they can only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails, and this check also keeps the later reads
    // of text[i + k] in bounds.
    if (text.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from) {
  // A start past the end finds nothing, even with an empty needle; a start equal to the size with
  // an empty needle returns the size.
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  if (text.size() - from < needle.size()) return std::string_view::npos;
  // glibc's memmem is the two-way search: linear for every input.
  const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  if (hit == nullptr) return std::string_view::npos;
  // The offset is taken from the text's start rather than from `from`, so results are absolute
  // positions.
  return static_cast<const char*>(hit) - text.data();
}

}  // namespace quillfen
