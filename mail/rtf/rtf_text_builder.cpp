/*
 * Accumulates UTF-8 text. Code-page bytes wait in pendingBytes_ until a byte run in another code
 * page, a Unicode character or Take arrives, so that a multi-byte character split across tokens is
 * decoded whole. A high surrogate waits for its low half. One decoder is cached per code page.
 */
#include "mail/rtf/rtf_text_builder.h"

#include <algorithm>

#include "platform/text.h"

namespace brantic {
namespace {

constexpr unsigned kDefaultCodePage = 1252;

// Whether the bytes are ASCII in a code page that keeps ASCII as it is, so that no converter
// is needed.
bool ReadsAsAscii(std::string_view bytes, unsigned codePage) {
  const bool keepsAscii = codePage == 437 || codePage == 850 || codePage == 874 || codePage == 932 ||
                          codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361 ||
                          (codePage >= 1250 && codePage <= 1258) || codePage == 10000 || codePage == 20127 ||
                          (codePage >= 28591 && codePage <= 28605) || codePage == 65001;
  // ASCII-only runs in the listed code pages are appended without a decoder.
  return keepsAscii &&
         std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void AppendUtf8(std::string& text, char32_t codePoint) {
  char16_t units[2];
  const std::size_t count = platform::EncodeUtf16(codePoint, units);
  text += platform::Utf16ToUtf8(std::u16string_view(units, count));
}

}  // namespace

void RtfTextBuilder::AddBytes(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return;
  // A high surrogate left waiting becomes U+FFFD before these bytes, which keeps the output in
  // input order.
  FlushSurrogate();
  if (codePage == 0) codePage = kDefaultCodePage;
  // A change of code page decodes the earlier run first; equal code pages extend the run. A code
  // page of 0 is treated as 1252 before this comparison.
  if (codePage != pendingCodePage_) FlushBytes();
  pendingCodePage_ = codePage;
  pendingBytes_ += bytes;
}

void RtfTextBuilder::AddUtf16Unit(char16_t unit) {
  FlushBytes();
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // A second high surrogate turns the first one into U+FFFD.
    FlushSurrogate();
    pendingHighSurrogate_ = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (pendingHighSurrogate_ == 0) {
      AppendUtf8(text_, U'\uFFFD');
      return;
    }
    // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const char32_t codePoint = 0x10000 + ((char32_t{pendingHighSurrogate_} - 0xD800) << 10) + (unit - 0xDC00);
    pendingHighSurrogate_ = 0;
    AppendUtf8(text_, codePoint);
    return;
  }
  AddCodePoint(unit);
}

void RtfTextBuilder::AddCodePoint(char32_t codePoint) {
  FlushBytes();
  FlushSurrogate();
  AppendUtf8(text_, codePoint);
}

std::string RtfTextBuilder::Take() {
  FlushBytes();
  FlushSurrogate();
  std::string text = std::move(text_);
  // Clearing after the move leaves text_ in a known empty state for reuse.
  text_.clear();
  return text;
}

void RtfTextBuilder::FlushBytes() {
  if (pendingBytes_.empty()) return;
  if (ReadsAsAscii(pendingBytes_, pendingCodePage_)) {
    text_ += pendingBytes_;
    pendingBytes_.clear();
    return;
  }
  std::string decoded;
  // The run is decoded in its own code page, then in 1252. If both fail, the bytes go through the
  // platform's UTF-8 to wide and back conversion.
  if (DecoderFor(pendingCodePage_).Decode(pendingBytes_, decoded) ||
      DecoderFor(kDefaultCodePage).Decode(pendingBytes_, decoded)) {
    text_ += decoded;
  } else {
    text_ += platform::WideToUtf8(platform::Utf8ToWide(pendingBytes_));
  }
  pendingBytes_.clear();
}

CodePageDecoder& RtfTextBuilder::DecoderFor(unsigned codePage) {
  // The decoder is created on its first use and kept in decoders_ for later runs.
  std::unique_ptr<CodePageDecoder>& decoder = decoders_[codePage];
  if (!decoder) decoder = std::make_unique<CodePageDecoder>(codePage);
  return *decoder;
}

void RtfTextBuilder::FlushSurrogate() {
  if (pendingHighSurrogate_ == 0) return;
  pendingHighSurrogate_ = 0;
  AppendUtf8(text_, U'\uFFFD');
}

}  // namespace brantic
