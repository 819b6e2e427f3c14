// Conversions between UTF-8, UTF-16 and wide (UTF-32 on Linux) text, and cuts that never
// split a character. Invalid input becomes U+FFFD; nothing here throws on bad bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Decodes one UTF-8 character at text[pos] and advances pos past it. A malformed or
// truncated sequence consumes one byte and yields U+FFFD. Allocates nothing.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

// Writes one character as one or two UTF-16 units into units and returns their number; a
// value that is not a Unicode scalar value becomes U+FFFD. Allocates nothing.
std::size_t EncodeUtf16(char32_t c, char16_t* units);

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string WideToUtf16(std::wstring_view wide);
std::wstring Utf16ToWide(std::u16string_view utf16);
// UTF-16 stored as little-endian bytes (a string property of a mailbox), as UTF-8; an odd
// last byte is dropped.
std::string Utf16LeBytesToUtf8(std::string_view bytes);

// How many UTF-16 code units the text takes.
std::size_t Utf16UnitCount(std::wstring_view wide);
std::size_t Utf16UnitCount(std::string_view utf8);

// The longest prefix that fits in maxUnits UTF-16 units without splitting a character.
std::wstring CutToUtf16Units(std::wstring_view wide, std::size_t maxUnits);
std::string CutUtf8ToUtf16Units(std::string_view utf8, std::size_t maxUnits);
// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string_view CutUtf8ToBytes(std::string_view utf8, std::size_t maxBytes);

// The text without any of `characters` at its start, its end, or both.
std::string_view TrimStart(std::string_view text, std::string_view characters);
std::wstring_view TrimStart(std::wstring_view text, std::wstring_view characters);
std::string_view TrimEnd(std::string_view text, std::string_view characters);
std::wstring_view TrimEnd(std::wstring_view text, std::wstring_view characters);
std::string_view Trim(std::string_view text, std::string_view characters);
std::wstring_view Trim(std::wstring_view text, std::wstring_view characters);

// The text in double quotes, with a backslash before each double quote and backslash.
std::string QuoteWithBackslashes(std::string_view text);

// ASCII-only case mapping of bytes; other bytes are kept.
// Inline: it runs once a character in comparisons made for every row of a folder.
constexpr char AsciiLower(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : c;
}
std::string AsciiLower(std::string_view text);
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// Whether `name` equals one of `names` (text views), ASCII case ignored.
template <typename Names>
bool IsOneOfIgnoringAsciiCase(std::string_view name, const Names& names) {
  for (const std::string_view known : names) {
    if (EqualsIgnoreAsciiCase(name, known)) return true;
  }
  return false;
}

}  // namespace platform
