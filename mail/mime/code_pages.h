// Charset names of encoded words as Windows code page numbers, and text in a code page
// converted to UTF-8 (through iconv).
#pragma once

#include <string>
#include <string_view>

namespace brantic {

// The code page of a charset name (any case, quotes and an RFC 2231 "*language" suffix
// ignored): from the table of known names, else the digits of a "cp", "x-cp", "windows",
// "ibm" or "ms" name; 0 when not recognised.
unsigned CodePageForCharset(std::string_view charset);

// The bytes in that code page as UTF-8: 65001 is copied as it is, 1200 and 1201 are read as
// UTF-16 LE and BE, others go through iconv; a byte sequence the code page does not define
// becomes U+FFFD. Fails for code page 0 and for one iconv does not know; `output` is
// written only on success.
bool CodePageToUtf8(unsigned codePage, std::string_view bytes, std::string& output);

// CodePageToUtf8 for many texts of one code page, opening the converter once.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(unsigned codePage);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  unsigned codePage() const { return codePage_; }
  // As CodePageToUtf8 with this decoder's code page.
  bool Decode(std::string_view bytes, std::string& output);

 private:
  unsigned codePage_;
  void* converter_ = nullptr;  // the iconv descriptor, opened on first use
  bool converterFailed_ = false;
};

}  // namespace brantic
