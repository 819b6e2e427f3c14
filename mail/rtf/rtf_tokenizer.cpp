/*
 * Splits RTF into one token per Next call. Bare CR and LF are dropped. Text runs until a
 * backslash, brace or line end. A control word takes an optional signed parameter clamped to 32
 * bits and swallows one delimiting space. \'hh gives a byte, and \bin N passes over N bytes of
 * binary data. When input runs out, the token is default-constructed.
 */
#include "mail/rtf/rtf_tokenizer.h"

#include <limits>

namespace brantic {
namespace {

// Longer words and parameters are not RTF; the rest of them reads as text.
constexpr std::size_t kMaxWordLetters = 32;
constexpr std::size_t kMaxParameterDigits = 10;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a character that is not a hex digit, so \' is checked for two valid digits before use.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

RtfToken RtfTokenizer::Next() {
  while (pos_ < rtf_.size() && (rtf_[pos_] == '\r' || rtf_[pos_] == '\n')) ++pos_;
  RtfToken token;
  if (pos_ >= rtf_.size()) return token;
  const char c = rtf_[pos_];
  if (c == '{' || c == '}') {
    ++pos_;
    token.kind = c == '{' ? RtfToken::Kind::kGroupStart : RtfToken::Kind::kGroupEnd;
    return token;
  }
  if (c == '\\') return ReadControl();
  const std::size_t start = pos_;
  // Text also stops at line ends, so raw line breaks inside text are dropped as well.
  while (pos_ < rtf_.size() && rtf_[pos_] != '\\' && rtf_[pos_] != '{' && rtf_[pos_] != '}' && rtf_[pos_] != '\r' &&
         rtf_[pos_] != '\n') {
    ++pos_;
  }
  token.kind = RtfToken::Kind::kText;
  token.word = rtf_.substr(start, pos_ - start);
  return token;
}

RtfToken RtfTokenizer::ReadControl() {
  ++pos_;  // the backslash
  RtfToken token;
  // A lone backslash at the end of the input gives a default token.
  if (pos_ >= rtf_.size()) return token;
  const char c = rtf_[pos_];
  if (IsLetter(c)) return ReadControlWord();
  ++pos_;
  // Without two hex digits, as in \'g, the quote becomes a control symbol and the 'g' is read next
  // as text.
  if (c == '\'' && pos_ + 2 <= rtf_.size() && HexValue(rtf_[pos_]) >= 0 && HexValue(rtf_[pos_ + 1]) >= 0) {
    token.kind = RtfToken::Kind::kHexByte;
    token.byte = static_cast<unsigned char>(HexValue(rtf_[pos_]) * 16 + HexValue(rtf_[pos_ + 1]));
    pos_ += 2;
    return token;
  }
  // A line end after a backslash is a paragraph mark.
  if (c == '\r' || c == '\n') {
    token.kind = RtfToken::Kind::kControlWord;
    token.word = "par";
    return token;
  }
  token.kind = RtfToken::Kind::kControlSymbol;
  token.symbol = c;
  return token;
}

RtfToken RtfTokenizer::ReadControlWord() {
  RtfToken token;
  token.kind = RtfToken::Kind::kControlWord;
  const std::size_t start = pos_;
  while (pos_ < rtf_.size() && IsLetter(rtf_[pos_]) && pos_ - start < kMaxWordLetters) ++pos_;
  token.word = rtf_.substr(start, pos_ - start);
  // '-' is a sign only when a digit follows, so in "\li-x" the word has no parameter and "-x" is
  // text.
  const bool negative = pos_ + 1 < rtf_.size() && rtf_[pos_] == '-' && IsDigit(rtf_[pos_ + 1]);
  if (negative) ++pos_;
  std::int64_t value = 0;
  std::size_t digits = 0;
  // Ten digits fit easily in 64 bits before clamping. Example: \fi9999999999 gives 2147483647, and
  // any eleventh digit is read as text.
  while (pos_ < rtf_.size() && IsDigit(rtf_[pos_]) && digits < kMaxParameterDigits) {
    value = value * 10 + (rtf_[pos_++] - '0');
    ++digits;
  }
  if (digits > 0) {
    token.hasParameter = true;
    if (negative) value = -value;
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    token.parameter = static_cast<std::int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
  }
  // Only one space is consumed: "\b  x" gives the word b and then the text " x".
  if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;  // the delimiting space
  // The binary payload is passed over so that its bytes are never tokenized. The token itself is
  // still returned as the word bin.
  if (token.word == "bin" && token.hasParameter) SkipBinary(token.parameter);
  return token;
}

void RtfTokenizer::SkipBinary(std::int32_t length) {
  // A length of zero or less is ignored, and a length past the end moves to the end of input.
  if (length <= 0) return;
  const auto count = static_cast<std::size_t>(length);
  pos_ = count > rtf_.size() - pos_ ? rtf_.size() : pos_ + count;
}

}  // namespace brantic
