/*
 * Parses the converter's option texts. It trims quotes and white space, reads a clamped leading
 * integer, and decodes "#" colours through ParseHexBytes. The helpers in the anonymous namespace
 * define the white space and hexadecimal digits the parsers share.
 */
#include "shell/app/converter_text.h"

#include <algorithm>
#include <limits>

namespace {

// The six characters the C locale counts as white space.
constexpr std::wstring_view kWhiteSpace = L" \t\r\n\v\f";

bool IsBlank(wchar_t c) { return kWhiteSpace.find(c) != std::wstring_view::npos; }

int HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

// Quotes come off before the trimming, so in ' "a" ' the quotes stay, because blanks sit outside
// them.
std::wstring StripQuotes(std::wstring_view text) {
  if (!text.empty() && text.front() == L'"') text.remove_prefix(1);
  if (!text.empty() && text.back() == L'"') text.remove_suffix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return std::wstring(text);
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::wstring_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  // i + 1 < size stops before an odd last digit; an empty text yields an empty vector, not
  // nullopt.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::int32_t ReadLeadingInteger(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  // kLimit is 2^31, the magnitude of the lowest int32. Accumulation stops once value passes it, so
  // a long run of digits cannot overflow the 64-bit value.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    if (value <= kLimit) value = value * 10 + (text[i] - L'0');
  }
  // "-99999999999" gives -2147483648, "3000000000" gives 2147483647, and "12ab" gives 12.
  if (negative) return static_cast<std::int32_t>(-std::min(value, kLimit));
  return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

RgbQuad ParseCanvasColour(std::wstring_view text) {
  constexpr RgbQuad kWhite{255, 255, 255, 255};
  // "#ff8000" yields the bytes 255, 128 and 0 in text order with 255 last. A text like "#fff", or
  // one with a non-hex digit, yields white.
  if (text.size() != 7 || text.front() != L'#') return kWhite;
  const auto bytes = ParseHexBytes(text.substr(1));
  if (!bytes || bytes->size() != 3) return kWhite;
  return RgbQuad{(*bytes)[0], (*bytes)[1], (*bytes)[2], 255};
}
