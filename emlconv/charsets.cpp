/*
 * Turns raw bytes plus a MIME charset label into UTF-8. The label is lowered and trimmed, then
 * mapped to a Windows code page where one is recognised (UTF-8, KOI8, windows- and cp numbers,
 * ISO-8859 parts); otherwise it goes through an alias table and reaches iconv by name.
 * Windows-1252 is decoded from a built-in table, while other conversions go through iconv and skip
 * each undecodable byte with a replacement character. When iconv has no converter, the bytes are
 * kept if they are well-formed UTF-8 and read as Windows-1252 otherwise.
 */
#include "emlconv/charsets.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "emlconv/byte_text.h"
#include "platform/text.h"

namespace quillfen {
namespace {

// The replacement character, appended once for each byte iconv cannot convert.
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// Windows-1252 bytes 0x80..0x9F; 0 where the code page defines no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80..0x9F become the code point of the same value; inside that range the table
// supplies the character, and its 0 entries become U+FFFD.
std::string Cp1252ToUtf8(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80 || b > 0x9F) {
      wide += static_cast<wchar_t>(b);
    } else {
      wide += kCp1252High[b - 0x80] == 0 ? L'\uFFFD' : static_cast<wchar_t>(kCp1252High[b - 0x80]);
    }
  }
  return platform::WideToUtf8(wide);
}

// Only plain charset names reach iconv_open.
bool IsPlainCharsetName(std::string_view name) {
  // Only names of at most 40 letters, digits and "-_.:" pass; a blank or slash, for example, is
  // refused before iconv_open sees the name.
  if (name.empty() || name.size() > 40) return false;
  for (const char c : name) {
    if (!IsAsciiAlnum(c) && c != '-' && c != '_' && c != '.' && c != ':') return false;
  }
  return true;
}

// Converts with iconv; false when iconv has no converter for the name. Undefined or cut-off
// sequences become U+FFFD, one per skipped byte.
bool IconvToUtf8(std::string_view bytes, const std::string& fromName, std::string& out) {
  if (!IsPlainCharsetName(fromName)) return false;
  iconv_t cd = ::iconv_open("UTF-8", fromName.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  std::string chunk(4096, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = chunk.data();
    std::size_t outLeft = chunk.size();
    const std::size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Output is collected after every call, failed ones included, because iconv writes everything
    // it converted before it stops.
    out.append(chunk.data(), chunk.size() - outLeft);
    if (rc != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means the 4096-byte chunk filled up; it is appended and the loop calls again with
    // the remaining input.
    if (errno == E2BIG) continue;
    out += kReplacementUtf8;  // EILSEQ or EINVAL: skip one byte and go on
    ++in;
    --inLeft;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* outPtr = chunk.data();
  std::size_t outLeft = chunk.size();
  ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // flush a stateful encoding
  out.append(chunk.data(), chunk.size() - outLeft);
  ::iconv_close(cd);
  return true;
}

std::string IconvNameOfCodePage(unsigned codePage) {
  // For example, 28592 gives ISO-8859-2; 28590 itself is excluded and becomes "CP28590".
  if (codePage > 28590 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
  if (codePage == 20866) return "KOI8-R";
  if (codePage == 21866) return "KOI8-U";
  return "CP" + std::to_string(codePage);
}

// The decimal number at the first digit of the label, when it lies in 437..65001.
bool NumberedCodePage(std::string_view label, unsigned& codePage) {
  const std::size_t digit = label.find_first_of("0123456789");
  if (digit == std::string_view::npos) return false;
  unsigned value = 0;
  // from_chars reads the longest run of digits, so "windows-1251x" gives 1251; a number too large
  // for unsigned reports an error.
  const auto [end, ec] = std::from_chars(label.data() + digit, label.data() + label.size(), value);
  (void)end;
  if (ec != std::errc() || value < 437 || value > 65001) return false;
  codePage = value;
  return true;
}

bool IsUtf8Label(std::string_view name) {
  // An empty label counts as UTF-8, so a missing charset takes the UTF-8-or-Windows-1252 path.
  return name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii";
}

// Labels that mail programs write for charsets iconv knows under another name, or whose
// text is usually written in a wider superset (GBK for gb2312, CP949 for euc-kr).
struct LabelAlias {
  std::string_view label;
  std::string_view iconvName;
};
constexpr LabelAlias kLabelAliases[] = {
    {"ks_c_5601-1987", "CP949"}, {"ks_c_5601", "CP949"},       {"ks_c_5601-1989", "CP949"},
    {"ksc5601", "CP949"},        {"ksc_5601", "CP949"},        {"korean", "CP949"},
    {"euc-kr", "CP949"},         {"x-euc-kr", "CP949"},        {"uhc", "CP949"},
    {"gb2312", "GB18030"},       {"gbk", "GB18030"},           {"x-gbk", "GB18030"},
    {"chinese", "GB18030"},      {"csgb2312", "GB18030"},      {"gb_2312-80", "GB18030"},
    {"euc-cn", "GB18030"},       {"x-euc-cn", "GB18030"},      {"big5", "BIG5-HKSCS"},
    {"x-x-big5", "BIG5-HKSCS"},  {"cn-big5", "BIG5-HKSCS"},    {"shift_jis", "CP932"},
    {"shift-jis", "CP932"},      {"x-sjis", "CP932"},          {"sjis", "CP932"},
    {"ms_kanji", "CP932"},       {"csshiftjis", "CP932"},      {"iso-2022-jp", "ISO-2022-JP-2"},
    {"csiso2022jp", "ISO-2022-JP-2"}, {"euc-jp", "EUC-JP-MS"}, {"x-euc-jp", "EUC-JP-MS"},
    {"unicode-1-1-utf-7", "UTF-7"}, {"x-unicode-1-1-utf-7", "UTF-7"}, {"tis-620", "CP874"},
    {"x-mac-roman", "MACINTOSH"}, {"macintosh", "MACINTOSH"}, {"iso-8859-8-i", "ISO-8859-8"},
    {"iso-8859-6-i", "ISO-8859-6"},
};

// UTF-16 without a byte-order mark: the byte order whose high bytes are zero more often.
std::string Utf16ByteOrder(std::string_view bytes) {
  if (bytes.size() >= 2 && ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE'))) {
    return "UTF-16";
  }
  std::size_t evenZeros = 0, oddZeros = 0;
  // Zero bytes are counted at even and odd offsets; ASCII text such as "A\0B\0" has its zeros at
  // odd offsets and is read little-endian. A tie, including input shorter than two bytes, gives
  // big-endian.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    evenZeros += bytes[i] == '\0';
    oddZeros += bytes[i + 1] == '\0';
  }
  return oddZeros > evenZeros ? "UTF-16LE" : "UTF-16BE";
}

// The name iconv knows the lower-case label by.
std::string IconvNameOfLabel(const std::string& name, std::string_view bytes) {
  if (name == "utf-16" || name == "unicode") return Utf16ByteOrder(bytes);
  for (const LabelAlias& alias : kLabelAliases) {
    if (alias.label == name) return std::string(alias.iconvName);
  }
  return name;
}

}  // namespace

unsigned CharsetToCodePage(std::string_view label) {
  const std::string name = ToLowerAscii(TrimSpacesView(label));
  if (IsUtf8Label(name)) return kCodePageUtf8;
  if (name == "koi8-r") return 20866;
  if (name == "koi8-u") return 21866;
  unsigned codePage = 0;
  // The first digits after the prefix must fall in 437..65001: "cp1251" gives 1251, while "cp20"
  // is refused and falls through to 65001.
  if ((name.starts_with("windows-") || name.starts_with("cp")) && NumberedCodePage(name, codePage)) {
    return codePage;
  }
  if (name.starts_with("iso-8859-")) {
    unsigned part = 0;
    const std::string_view rest = std::string_view(name).substr(9);
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), part);
    // Only an exact "iso-8859-N" with N from 1 to 16 maps to 28590 + N; "iso-8859-8-i" fails the
    // end check and gives 65001, so CharsetToUtf8 resolves it through the alias table instead.
    if (ec == std::errc() && end == rest.data() + rest.size() && part >= 1 && part <= 16) return 28590 + part;
    return kCodePageUtf8;
  }
  return kCodePageUtf8;
}

std::string CodePageToUtf8(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return std::string();
  if (codePage == kCodePageWindows1252) return Cp1252ToUtf8(bytes);
  std::string out;
  // Code page 65001 is converted by iconv as UTF-8, so each invalid byte becomes U+FFFD instead of
  // being read as Windows-1252.
  const std::string name = codePage == kCodePageUtf8 ? std::string("UTF-8") : IconvNameOfCodePage(codePage);
  if (IconvToUtf8(bytes, name, out)) return out;
  return Utf8OrCp1252(bytes);
}

std::string Utf8OrCp1252(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp1252ToUtf8(bytes);
}

std::string CharsetToUtf8(std::string_view bytes, std::string_view label) {
  const std::string name = ToLowerAscii(TrimSpacesView(label));
  if (IsUtf8Label(name)) return Utf8OrCp1252(bytes);
  const unsigned codePage = CharsetToCodePage(name);
  // A recognised code page other than 65001 is decoded by its number; only labels that map to
  // 65001 without being UTF-8 labels reach the alias lookup, for example "gb2312" to "GB18030".
  if (codePage != kCodePageUtf8) return CodePageToUtf8(bytes, codePage);
  if (bytes.empty()) return std::string();
  std::string out;
  if (IconvToUtf8(bytes, IconvNameOfLabel(name, bytes), out)) return out;
  return Utf8OrCp1252(bytes);
}

}  // namespace quillfen
