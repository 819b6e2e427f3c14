/*
 * Converts text between UTF-8, UTF-16 and wide strings by decoding one scalar value at a time from
 * the input and appending its encoding to the output. Malformed input never fails a conversion:
 * each bad sequence decodes to U+FFFD. On this decoding, the file also counts UTF-16 units and
 * cuts text at a unit or byte limit without splitting a character. It also provides trimming,
 * ASCII case folding and backslash quoting.
 */
#include "platform/text.h"

#include <algorithm>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsScalar(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

}  // namespace

// The caller must keep pos below text.size(). Bad input gives U+FFFD and advances one byte, so the
// next byte is decoded on its own. For example, "\xC0\x80" (an overlong NUL) gives value 0, which
// is below the minimum 0x80, and then the lone 0x80 falls to the last branch, so the result is two
// U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // The minimum rejects overlong forms, and IsScalar rejects encoded surrogates and values above
  // 0x10FFFF.
  if (value < minimum || !IsScalar(value)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return value;
}

std::size_t EncodeUtf16(char32_t c, char16_t* units) {
  if (!IsScalar(c)) c = kReplacement;
  if (c < 0x10000) {
    units[0] = static_cast<char16_t>(c);
    return 1;
  }
  // For U+1F600, the offset is 0xF600. 0xF600 >> 10 is 0x3D and 0xF600 & 0x3FF is 0x200, giving
  // the units D83D DE00.
  c -= 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (c >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  return 2;
}

namespace {

// Decoding one character at text[pos] and advancing pos, for each kind of text.
char32_t DecodeAt(std::string_view text, std::size_t& pos) { return DecodeUtf8(text, pos); }

// A lone surrogate yields U+FFFD.
char32_t DecodeAt(std::u16string_view text, std::size_t& pos) {
  const char16_t unit = text[pos++];
  // A high surrogate joins only with a low surrogate right after it. Otherwise one unit is
  // consumed, so a lone surrogate of either kind gives U+FFFD and the next unit is decoded on its
  // own.
  if (unit >= 0xD800 && unit <= 0xDBFF && pos < text.size()) {
    const char16_t low = text[pos];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++pos;
      return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
    }
  }
  return IsSurrogate(unit) ? kReplacement : unit;
}

char32_t DecodeAt(std::wstring_view text, std::size_t& pos) {
  // Each wchar_t is taken as one code point; values outside the scalar range give U+FFFD.
  const auto value = static_cast<char32_t>(text[pos++]);
  return IsScalar(value) ? value : kReplacement;
}

// Encoding one decoded character (a scalar value) onto each kind of text.
void Append(std::string& out, char32_t c) {
  // The input is a scalar from DecodeAt, so the four-byte branch covers values up to 0x10FFFF.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void Append(std::u16string& out, char32_t c) {
  char16_t units[2];
  out.append(units, EncodeUtf16(c, units));
}

// Stores each scalar as one element, the way DecodeAt for wide text reads it back.
void Append(std::wstring& out, char32_t c) { out += static_cast<wchar_t>(c); }

std::size_t Utf16Units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

template <typename Out, typename In>
Out Transcode(In text) {
  Out out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) Append(out, DecodeAt(text, pos));
  return out;
}

template <typename In>
std::size_t CountUtf16Units(In text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) units += Utf16Units(DecodeAt(text, pos));
  return units;
}

// Where the longest prefix of text that fits in maxUnits UTF-16 units ends.
template <typename In>
std::size_t EndWithinUtf16Units(In text, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    units += Utf16Units(DecodeAt(text, pos));
    // end moves only after a whole character fits, so no surrogate pair or multibyte sequence is
    // split. For "a😀" with maxUnits 2, the count goes to 1 and then 3, and the cut falls after
    // "a".
    if (units > maxUnits) break;
    end = pos;
  }
  return end;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) { return Transcode<std::wstring>(utf8); }
std::string WideToUtf8(std::wstring_view wide) { return Transcode<std::string>(wide); }
std::u16string Utf8ToUtf16(std::string_view utf8) { return Transcode<std::u16string>(utf8); }
std::string Utf16ToUtf8(std::u16string_view utf16) { return Transcode<std::string>(utf16); }
std::u16string WideToUtf16(std::wstring_view wide) { return Transcode<std::u16string>(wide); }
std::wstring Utf16ToWide(std::u16string_view utf16) { return Transcode<std::wstring>(utf16); }

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  // size / 2 drops an odd last byte, and each pair is read low byte first.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return Utf16ToUtf8(units);
}

std::size_t Utf16UnitCount(std::wstring_view wide) { return CountUtf16Units(wide); }
std::size_t Utf16UnitCount(std::string_view utf8) { return CountUtf16Units(utf8); }

std::wstring CutToUtf16Units(std::wstring_view wide, std::size_t maxUnits) {
  return std::wstring(wide.substr(0, EndWithinUtf16Units(wide, maxUnits)));
}

std::string CutUtf8ToUtf16Units(std::string_view utf8, std::size_t maxUnits) {
  return std::string(utf8.substr(0, EndWithinUtf16Units(utf8, maxUnits)));
}

std::string_view CutUtf8ToBytes(std::string_view utf8, std::size_t maxBytes) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    DecodeUtf8(utf8, pos);
    // The same rule applies in bytes: an invalid byte counts as a one-byte character, and a
    // sequence that would pass maxBytes is dropped whole.
    if (pos > maxBytes) break;
    end = pos;
  }
  return utf8.substr(0, end);
}

namespace {

template <typename Char>
std::basic_string_view<Char> TrimStartOf(std::basic_string_view<Char> text,
                                         std::basic_string_view<Char> characters) {
  const std::size_t first = text.find_first_not_of(characters);
  // When every character belongs to the set, the result is empty.
  return first == text.npos ? std::basic_string_view<Char>() : text.substr(first);
}

template <typename Char>
std::basic_string_view<Char> TrimEndOf(std::basic_string_view<Char> text,
                                       std::basic_string_view<Char> characters) {
  const std::size_t last = text.find_last_not_of(characters);
  return last == text.npos ? std::basic_string_view<Char>() : text.substr(0, last + 1);
}

}  // namespace

std::string_view TrimStart(std::string_view text, std::string_view characters) {
  return TrimStartOf(text, characters);
}
std::wstring_view TrimStart(std::wstring_view text, std::wstring_view characters) {
  return TrimStartOf(text, characters);
}
std::string_view TrimEnd(std::string_view text, std::string_view characters) {
  return TrimEndOf(text, characters);
}
std::wstring_view TrimEnd(std::wstring_view text, std::wstring_view characters) {
  return TrimEndOf(text, characters);
}
std::string_view Trim(std::string_view text, std::string_view characters) {
  return TrimEndOf(TrimStartOf(text, characters), characters);
}
std::wstring_view Trim(std::wstring_view text, std::wstring_view characters) {
  return TrimEndOf(TrimStartOf(text, characters), characters);
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return AsciiLower(c); });
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string QuoteWithBackslashes(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace platform
