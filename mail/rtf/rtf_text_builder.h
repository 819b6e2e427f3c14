// Collects the text of an RTF document as UTF-8: bytes in a code page (decoded together, so
// that double-byte characters stay whole), Unicode characters and UTF-16 surrogate halves.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "mail/mime/code_pages.h"

namespace brantic {

class RtfTextBuilder {
 public:
  // Bytes of text in the code page; 0 stands for Windows-1252.
  void AddBytes(std::string_view bytes, unsigned codePage);
  // A UTF-16 unit from \uN: surrogate halves are paired, a lone half becomes U+FFFD.
  void AddUtf16Unit(char16_t unit);
  void AddCodePoint(char32_t codePoint);
  // The text so far; the builder is empty afterwards.
  std::string Take();

 private:
  void FlushBytes();
  void FlushSurrogate();

  CodePageDecoder& DecoderFor(unsigned codePage);

  std::string text_;
  std::map<unsigned, std::unique_ptr<CodePageDecoder>> decoders_;
  std::string pendingBytes_;
  unsigned pendingCodePage_ = 0;
  char16_t pendingHighSurrogate_ = 0;
};

}  // namespace brantic
