/*
 * Maps MIME charset names to Windows code page numbers and decodes the bytes of a code page to
 * UTF-8. UTF-8 input is copied as is, and UTF-16 is converted directly. Every other code page goes
 * through iconv under the name from IconvName. A CodePageDecoder opens its iconv descriptor on
 * first use and keeps it for later calls. It remembers a failed open and closes the descriptor in
 * its destructor.
 */
#include "mail/mime/code_pages.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "mail/mime/byte_text.h"
#include "platform/text.h"

namespace brantic {
namespace {

struct CharsetCodePage {
  std::string_view name;
  unsigned codePage;
};

// Names are lowercase because CodePageForCharset lowercases its input before matching.
constexpr CharsetCodePage kCharsets[] = {
    {"utf-8", 65001},        {"utf8", 65001},          {"utf-7", 65000},
    {"utf7", 65000},         {"us-ascii", 20127},      {"ascii", 20127},
    {"ansi_x3.4-1968", 20127}, {"iso-8859-1", 28591},  {"latin1", 28591},
    {"iso-8859-2", 28592},   {"iso-8859-3", 28593},    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},   {"iso-8859-6", 28596},    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},   {"iso-8859-9", 28599},    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},  {"windows-1250", 1250},   {"windows-1251", 1251},
    {"windows-1252", 1252},  {"windows-1253", 1253},   {"windows-1254", 1254},
    {"windows-1255", 1255},  {"windows-1256", 1256},   {"windows-1257", 1257},
    {"windows-1258", 1258},  {"koi8-r", 20866},        {"koi8-u", 21866},
    {"koi8-ru", 21866},      {"ibm866", 866},          {"cp866", 866},
    {"dos-866", 866},        {"x-mac-cyrillic", 10007}, {"macintosh", 10000},
    {"gb2312", 936},         {"gbk", 936},             {"gb18030", 54936},
    {"big5", 950},           {"shift_jis", 932},       {"shift-jis", 932},
    {"sjis", 932},           {"euc-jp", 20932},        {"iso-2022-jp", 50220},
    {"euc-kr", 51949},       {"ks_c_5601-1987", 949},  {"utf-16", 1200},
    {"utf-16le", 1200},      {"unicode", 1200},        {"utf-16be", 1201},
};

// iconv names of the code pages whose name is not "CP" and the number.
constexpr CharsetCodePage kIconvNames[] = {
    {"UTF-7", 65000},     {"ASCII", 20127},       {"ISO-8859-1", 28591}, {"ISO-8859-2", 28592},
    {"ISO-8859-3", 28593}, {"ISO-8859-4", 28594}, {"ISO-8859-5", 28595}, {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597}, {"ISO-8859-8", 28598}, {"ISO-8859-9", 28599}, {"ISO-8859-13", 28603},
    {"ISO-8859-15", 28605}, {"KOI8-R", 20866},    {"KOI8-U", 21866},     {"MAC-CYRILLIC", 10007},
    {"MACINTOSH", 10000}, {"GB18030", 54936},     {"EUC-JP", 20932},     {"ISO-2022-JP", 50220},
    {"EUC-KR", 51949},
};

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Code pages not in the table go to iconv as "CP" plus the number, e.g. 1252 gives "CP1252".
std::string IconvName(unsigned codePage) {
  for (const CharsetCodePage& entry : kIconvNames) {
    if (entry.codePage == codePage) return std::string(entry.name);
  }
  return "CP" + std::to_string(codePage);
}

// Converts with an open iconv descriptor (from its initial state), putting U+FFFD in place of
// each byte that starts no character of the code page and of a sequence cut off at the end.
bool IconvToUtf8(iconv_t opened, std::string_view bytes, std::string& output) {
  // The descriptor is reused across calls, so its conversion state is reset first.
  iconv(opened, nullptr, nullptr, nullptr, nullptr);
  std::string converted;
  std::vector<char> chunk(4096);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* out = chunk.data();
    std::size_t outLeft = chunk.size();
    const std::size_t result = iconv(opened, &in, &inLeft, &out, &outLeft);
    // Output written before an error is kept.
    converted.append(chunk.data(), chunk.size() - outLeft);
    if (result != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means the chunk is full; the loop goes on with a fresh chunk.
    if (errno == E2BIG) continue;
    converted += kReplacementCharacter;
    if (errno == EINVAL) break;  // incomplete sequence at the end
    // For other errors, the byte at `in` is skipped and conversion resumes after it.
    ++in;
    --inLeft;
  }
  // Flush any shift state (ISO-2022-JP).
  char* out = chunk.data();
  std::size_t outLeft = chunk.size();
  iconv(opened, nullptr, nullptr, &out, &outLeft);
  converted.append(chunk.data(), chunk.size() - outLeft);
  // When nothing came out, false is returned and `output` is left untouched.
  if (converted.empty()) return false;
  output = std::move(converted);
  return true;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  // A trailing odd byte is dropped, so 3 bytes give one unit. Example: little-endian bytes 0x41
  // 0x00 give the unit 0x0041.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return platform::Utf16ToUtf8(units);
}

}  // namespace

unsigned CodePageForCharset(std::string_view charset) {
  std::string name = LowerAscii(TrimWhitespace(charset));
  // Anything from the first '*' on is dropped, e.g. `utf-8*en` gives `utf-8`; surrounding quotes
  // are stripped next.
  name = name.substr(0, name.find('*'));
  if (name.starts_with('"')) name.erase(0, 1);
  if (name.ends_with('"')) name.pop_back();
  if (name.empty()) return 0;
  for (const CharsetCodePage& entry : kCharsets) {
    if (entry.name == name) return entry.codePage;
  }
  // This is the fallback for names outside the table. Digits are gathered from anywhere in the
  // name and used only with a known prefix, e.g. `windows-874` gives 874 and `x-cp1250` gives
  // 1250. More than five digits, or no known prefix, gives 0.
  std::string digits;
  for (const char c : name) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.empty() || digits.size() > 5) return 0;
  for (const std::string_view prefix : {"cp", "x-cp", "windows", "ibm", "ms"}) {
    if (!name.starts_with(prefix)) continue;
    unsigned codePage = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), codePage);
    return codePage;
  }
  return 0;
}

bool CodePageToUtf8(unsigned codePage, std::string_view bytes, std::string& output) {
  // Each call opens a fresh descriptor; a CodePageDecoder kept across calls opens it only once.
  return CodePageDecoder(codePage).Decode(bytes, output);
}

CodePageDecoder::CodePageDecoder(unsigned codePage) : codePage_(codePage) {}

CodePageDecoder::~CodePageDecoder() {
  if (converter_ != nullptr) iconv_close(static_cast<iconv_t>(converter_));
}

bool CodePageDecoder::Decode(std::string_view bytes, std::string& output) {
  const unsigned codePage = codePage_;
  // 0 is what CodePageForCharset returns for an unknown name, so decoding fails.
  if (codePage == 0) return false;
  if (bytes.empty()) {
    output.clear();
    return true;
  }
  if (codePage == 65001) {
    output.assign(bytes);
    return true;
  }
  if (codePage == 1200 || codePage == 1201) {
    output = Utf16ToUtf8(bytes, codePage == 1201);
    return true;
  }
  // converterFailed_ keeps a failed iconv_open from being retried on every call.
  if (converter_ == nullptr && !converterFailed_) {
    const iconv_t opened = iconv_open("UTF-8", IconvName(codePage).c_str());
    converterFailed_ = opened == reinterpret_cast<iconv_t>(-1);
    if (!converterFailed_) converter_ = opened;
  }
  return converter_ != nullptr && IconvToUtf8(static_cast<iconv_t>(converter_), bytes, output);
}

}  // namespace brantic
