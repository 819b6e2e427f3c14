// Header texts that must survive 7-bit transport: RFC 2047 encoded words, RFC 2231 MIME
// parameters, and quoted strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brantic {

// Encoded words carry at most this many bytes of text each.
inline constexpr std::size_t kEncodedWordTextBytes = 36;

// True when the text holds a control byte (TAB included), DEL, a byte of 128 or more, or
// "=?" or "?=" anywhere.
bool NeedsEncodedWord(std::string_view text);
// The text with CR and LF as blanks; when that needs encoding, "=?UTF-8?B?...?=" words of
// at most 36 bytes each, never splitting a UTF-8 sequence, joined by one blank.
std::string EncodeHeaderText(std::string_view text);

// name="value", or name*=UTF-8''percent-encoded when the value holds a control byte, DEL
// or a byte of 128 or more.
std::string FormatMimeParameter(std::string_view name, std::string_view value);
// RFC 2231 attr-chars pass; every other byte becomes "%" and two upper-case hex digits.
std::string PercentEncodeAttr(std::string_view bytes);
// The text in double quotes, with a backslash before each double quote and backslash.
std::string QuoteString(std::string_view text);

}  // namespace brantic
