// RFC 2047 encoded words in header values, decoded with the charsets they name.
#pragma once

#include <string>
#include <string_view>

namespace quillfen {

// True when the text holds "=" directly followed by "?".
bool HasEncodedWord(std::string_view text);

// Decodes every B and Q encoded word with its own charset (an RFC 2231 language suffix is
// ignored) and drops the white space between adjacent words; adjacent words of one charset
// are joined before conversion, so a character split across them survives. Text that is not
// a complete word is kept (raw 8-bit text read as Windows-1252 unless it is UTF-8). The
// result is UTF-8.
std::string DecodeEncodedWords(std::string_view text);

// A raw header value to UTF-8: raw 8-bit text is read as Windows-1252 unless it is UTF-8;
// "P" words (percent-encoded, "_" for a blank) are decoded with their charsets, and B and Q
// words as DecodeEncodedWords does.
std::string DecodeHeaderWords(std::string_view value);

}  // namespace quillfen
