// Splits RTF bytes into tokens: group marks, control words with their parameters, control
// symbols, hexadecimal byte escapes and runs of text. Line ends in the text are dropped, as
// RTF readers do; \binN data is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brantic {

struct RtfToken {
  enum class Kind { kEnd, kGroupStart, kGroupEnd, kControlWord, kControlSymbol, kHexByte, kText };
  Kind kind = Kind::kEnd;
  std::string_view word;   // a control word's letters; a run of text
  bool hasParameter = false;
  std::int32_t parameter = 0;  // clamped to the int32 range
  char symbol = 0;             // a control symbol's character
  unsigned char byte = 0;      // the byte of a \'hh escape
};

class RtfTokenizer {
 public:
  explicit RtfTokenizer(std::string_view rtf) : rtf_(rtf) {}
  // The next token; kEnd once the bytes are used up.
  RtfToken Next();

 private:
  RtfToken ReadControl();
  RtfToken ReadControlWord();
  void SkipBinary(std::int32_t length);

  std::string_view rtf_;
  std::size_t pos_ = 0;
};

}  // namespace brantic
