/*
 * Reads a language file in three chained steps. The whole file is read into memory, then
 * DecodeLanguageFile chooses the encoding from the leading byte-order mark and gives wide text.
 * ParseLanguageText then splits that text into lines, and AddLine writes each line into the table
 * being built, so a later line with an existing key replaces the earlier text.
 */
#include "services/language_file.h"

#include <fstream>

#include "platform/text.h"

namespace services {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::wstring_view kBlanks = L" \t\r\n\v\f";

// Pairs the bytes into UTF-16 units in the order bigEndian selects. The loop stops when a byte has
// no partner, which drops an odd last byte. For example, bytes 41 00 read little-endian give the
// unit 0x0041.
std::wstring DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return platform::Utf16ToWide(units);
}

// Builds a new string instead of editing in place, taking matches from left to right without
// overlap. from must not be empty, because an empty pattern is found at the same position on every
// pass.
void ReplaceAll(std::wstring& text, std::wstring_view from, wchar_t to) {
  std::wstring result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(from, start)) != std::wstring::npos;
       start = found + from.size()) {
    result.append(text, start, found - start);
    result.push_back(to);
  }
  result.append(text, start);
  text = std::move(result);
}

void AddLine(std::wstring_view line, LanguageTexts& texts) {
  const std::size_t equals = line.find(L'=');
  if (equals == std::wstring_view::npos || equals == 0) return;
  std::wstring text(line.substr(equals + 1));
  // The backslash-r escape is replaced before backslash-n, so a text written as backslash-r
  // backslash-n ends up as CR followed by LF.
  ReplaceAll(text, L"\\r", L'\r');
  ReplaceAll(text, L"\\n", L'\n');
  texts.insert_or_assign(std::wstring(platform::Trim(line.substr(0, equals), kBlanks)),
                         std::move(text));
}

}  // namespace

std::wstring DecodeLanguageFile(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return platform::Utf8ToWide(bytes.substr(kUtf8Mark.size()));
  if (bytes.starts_with(kUtf16BigEndianMark)) {
    return DecodeUtf16(bytes.substr(kUtf16BigEndianMark.size()), true);
  }
  // When there is no mark at all, the bytes are read as UTF-16 little-endian, so a UTF-8 file that
  // lacks its mark is not decoded as UTF-8.
  if (bytes.starts_with(kUtf16LittleEndianMark)) bytes.remove_prefix(kUtf16LittleEndianMark.size());
  return DecodeUtf16(bytes, false);
}

LanguageTexts ParseLanguageText(std::wstring_view text) {
  LanguageTexts texts;
  while (!text.empty()) {
    const std::size_t end = text.find(L'\n');
    std::wstring_view line = text.substr(0, end);
    if (end == std::wstring_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
      if (line.ends_with(L'\r')) line.remove_suffix(1);
    }
    AddLine(line, texts);
  }
  return texts;
}

LanguageTexts ReadLanguageFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string bytes;
  char chunk[16384];
  // A short last chunk makes read fail, but gcount still counts its bytes, so the loop keeps them.
  // For example, a 20000-byte file arrives as 16384 bytes and then 3616.
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
  }
  return ParseLanguageText(DecodeLanguageFile(bytes));
}

}  // namespace services
