/*
 * Turns message and attachment text into file name components. SanitizeFileName strips and
 * replaces characters, then cuts to UTF-16 units and to UTF-8 bytes through FitToUtf8Bytes.
 * BuildOutputFileName joins the date, subject and attachment name, sanitises the whole, and cuts
 * it further to leave room for a rename suffix, falling back to a numbered name. The date and
 * extension helpers serve the naming and the type filter.
 */
#include "mail/export/export_names.h"

#include <cstdio>
#include <optional>

#include "mail/helpers/filetime.h"
#include "mail/export/unique_output_path.h"
#include "mail/mime/display_name.h"
#include "platform/text.h"

namespace {

// The explicit length 10 makes the trailing NUL part of the view; the literal alone would end
// before it.
constexpr std::wstring_view kForbiddenCharacters{L"\\/:*?\"<>|\0", 10};
constexpr std::wstring_view kBlanks = L" \t";

constexpr std::size_t DecimalDigits(int number) {
  std::size_t digits = 1;
  // Counts digits by repeated division by 10: 9999 gives 4.
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// "_" and the highest rename number.
constexpr std::size_t kRenameSuffixBytes = 1 + DecimalDigits(kRenameNumberWithRoom);

// C0 controls (CR, LF, TAB among them), DEL and C1 controls.
bool IsControlCharacter(wchar_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

bool IsDotName(std::wstring_view name) { return name == L"." || name == L".."; }

// The name cut to maxBytes of UTF-8 on a character boundary. An extension (from the last
// dot after the first character) that takes at most half the room is kept whole.
std::wstring FitToUtf8Bytes(std::wstring_view name, std::size_t maxBytes) {
  const std::string utf8 = platform::WideToUtf8(name);
  // A name already within the limit is returned unchanged.
  if (utf8.size() <= maxBytes) return std::wstring(name);
  const std::string_view whole = utf8;
  std::string_view extension;
  const std::size_t dot = whole.rfind('.');
  // `dot > 0` keeps a leading dot, as in ".profile", in the stem. The half limit stops a long
  // extension from crowding out the stem: with maxBytes 255, an extension of up to 127 bytes is
  // kept.
  if (dot != std::string_view::npos && dot > 0 && whole.size() - dot <= maxBytes / 2) {
    extension = whole.substr(dot);
  }
  const std::string_view stem = whole.substr(0, whole.size() - extension.size());
  // The stem's room is maxBytes minus the extension, so stem and extension together stay within
  // maxBytes.
  std::string fitted(platform::CutUtf8ToBytes(stem, maxBytes - extension.size()));
  fitted += extension;
  return platform::Utf8ToWide(fitted);
}

}  // namespace

std::wstring SanitizeFileName(std::wstring_view text) {
  std::wstring name(text);
  // Removed first, so that trimming and the length cuts act on what remains.
  std::erase_if(name, [](wchar_t character) { return brantic::IsBidiControl(static_cast<char32_t>(character)); });
  for (wchar_t& character : name) {
    if (kForbiddenCharacters.find(character) != std::wstring_view::npos) character = L'_';
  }
  // Trimming comes before control characters turn into "_", so a tab at either end is trimmed
  // rather than kept as "_".
  std::wstring trimmed(platform::Trim(name, kBlanks));
  for (wchar_t& character : trimmed) {
    if (IsControlCharacter(character)) character = L'_';
  }
  // Units are cut first, then bytes: 120 units of a three-byte script make 360 bytes, which the
  // byte cut brings back within 255.
  const std::wstring cut = platform::CutToUtf16Units(trimmed, kMaxFileNameUnits);
  name = FitToUtf8Bytes(cut, kMaxFileNameBytes);
  if (IsDotName(name)) name.assign(name.size(), L'_');
  return name;
}

std::wstring GetExtensionLower(std::wstring_view name) {
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos || dot + 1 == name.size()) return {};
  // A slash after the last dot means the dot belongs to a folder part, so there is no extension.
  if (name.find_first_of(L"\\/", dot) != std::wstring_view::npos) return {};
  std::wstring extension(name.substr(dot));
  for (wchar_t& character : extension) {
    // Only ASCII letters are lowered; every other character keeps its case.
    if (character >= L'A' && character <= L'Z') character = character - L'A' + L'a';
  }
  return extension;
}

std::wstring FormatFallbackName(int ordinal) {
  wchar_t name[40];
  // %03d pads to three digits but never cuts, so 1234 gives attachment_1234.bin.
  std::swprintf(name, std::size(name), L"attachment_%03d.bin", ordinal);
  return name;
}

std::string FormatExportDateText(std::uint64_t filetime) {
  const std::optional<UtcCalendarTime> time = FiletimeToUtc(filetime);
  if (!time) return "nodate";
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(time->year), time->month,
                time->day);
  return text;
}

std::wstring BuildOutputFileName(std::wstring_view attachmentName, bool dateNaming,
                                 std::string_view dateText, std::wstring_view sanitizedSubject,
                                 int ordinal) {
  std::wstring name;
  if (dateNaming) {
    name = platform::Utf8ToWide(dateText);
    if (!sanitizedSubject.empty()) name.append(L"_").append(sanitizedSubject);
    name.append(L"_");
  }
  name.append(attachmentName);
  // Sanitising the whole also cleans the date text and the joining "_". The tighter byte limit
  // leaves room for "_" and the widest rename number, so a renamed name still fits
  // kMaxFileNameBytes.
  name = FitToUtf8Bytes(SanitizeFileName(name), kMaxFileNameBytes - kRenameSuffixBytes);
  // The result is empty only when sanitising removed or trimmed every character.
  return name.empty() ? FormatFallbackName(ordinal) : name;
}
