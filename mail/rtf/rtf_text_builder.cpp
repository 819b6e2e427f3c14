#include "mail/rtf/rtf_text_builder.h"

#include "mail/mime/code_pages.h"
#include "platform/text.h"

namespace brantic {
namespace {

constexpr unsigned kDefaultCodePage = 1252;

void AppendUtf8(std::string& text, char32_t codePoint) {
  char16_t units[2];
  const std::size_t count = platform::EncodeUtf16(codePoint, units);
  text += platform::Utf16ToUtf8(std::u16string_view(units, count));
}

}  // namespace

void RtfTextBuilder::AddBytes(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return;
  FlushSurrogate();
  if (codePage == 0) codePage = kDefaultCodePage;
  if (codePage != pendingCodePage_) FlushBytes();
  pendingCodePage_ = codePage;
  pendingBytes_ += bytes;
}

void RtfTextBuilder::AddUtf16Unit(char16_t unit) {
  FlushBytes();
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    FlushSurrogate();
    pendingHighSurrogate_ = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (pendingHighSurrogate_ == 0) {
      AppendUtf8(text_, U'\uFFFD');
      return;
    }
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
  text_.clear();
  return text;
}

void RtfTextBuilder::FlushBytes() {
  if (pendingBytes_.empty()) return;
  std::string decoded;
  if (CodePageToUtf8(pendingCodePage_, pendingBytes_, decoded) ||
      CodePageToUtf8(kDefaultCodePage, pendingBytes_, decoded)) {
    text_ += decoded;
  } else {
    text_ += platform::WideToUtf8(platform::Utf8ToWide(pendingBytes_));
  }
  pendingBytes_.clear();
}

void RtfTextBuilder::FlushSurrogate() {
  if (pendingHighSurrogate_ == 0) return;
  pendingHighSurrogate_ = 0;
  AppendUtf8(text_, U'\uFFFD');
}

}  // namespace brantic
