// Reading RFC 2047 encoded words in header texts: finding them, decoding B and Q text, and
// the whole header text decoded to UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brantic {

struct EncodedWord {
  std::string charset;
  char encoding = 0;     // 'B', 'b', 'Q' or 'q'
  std::string text;      // between the third "?" and the closing "?="
  std::size_t end = 0;   // just past the closing "?="
};

// True when "=?charset?X?text?=" begins at `start`, with no white space in charset or text
// and no "?" in text; fills `word`.
bool ParseEncodedWord(std::string_view text, std::size_t start, EncodedWord& word);
// "_" as a blank, "=XX" as that byte, everything else copied.
std::string DecodeQEncoding(std::string_view text);
// The text with its encoded words in known charsets decoded to UTF-8; white space between
// two decoded words is dropped. When any B word is not base64, the text comes back unchanged.
std::string DecodeHeaderText(std::string_view text);

}  // namespace brantic
