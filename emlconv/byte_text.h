// Byte-string helpers of the EML side: ASCII-only character classes, trimming, case and
// linear-time search. Bytes above 0x7F are never letters, digits or white space here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillfen {

// Blank, tab, CR, LF, vertical tab and form feed.
constexpr bool IsSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || IsAsciiLetter(c); }

// The value of a hexadecimal digit of either case, or -1.
int HexDigitValue(char c);

// The text without white space at either end.
std::string_view TrimSpacesView(std::string_view text);
std::string TrimSpaces(std::string_view text);

std::string ToLowerAscii(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Every byte below 0x80.
bool IsAscii(std::string_view text);

// Well-formed UTF-8 in the Unicode sense: no stray continuation byte, no cut-off sequence,
// no overlong form, no surrogate, nothing above U+10FFFF. An empty text is well-formed.
bool IsValidUtf8(std::string_view text);

// The first position at or after `from` where needle stands in text, or npos. Linear in the
// length of both texts, whatever they hold.
std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from = 0);

}  // namespace quillfen
