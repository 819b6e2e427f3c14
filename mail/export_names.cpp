/*
 * Builds file names for exported items. It replaces forbidden characters, trims blanks and caps
 * the length. Names are made from an optional date and subject plus the attachment's name, with a
 * numbered fallback when nothing is left. It also gives a lowercased extension and turns a count
 * of 100-nanosecond ticks since 1601 into a YYYY-MM-DD date.
 */
#include "mail/export_names.h"

#include <chrono>
#include <cstdio>
#include <limits>

#include "platform/text.h"

namespace {

// The explicit length of 10 keeps the trailing NUL character in the set, so embedded NULs are
// replaced too.
constexpr std::wstring_view kForbiddenCharacters{L"\\/:*?\"<>|\0", 10};
constexpr std::wstring_view kBlanks = L" \t";

constexpr std::uint64_t kTicksPerDay = 864'000'000'000;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kFiletimeEpochDays = 134'774;

std::wstring_view TrimBlanks(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::wstring_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

bool IsDotName(std::wstring_view name) { return name == L"." || name == L".."; }

}  // namespace

std::wstring SanitizeFileName(std::wstring_view text) {
  std::wstring name(text);
  for (wchar_t& character : name) {
    if (kForbiddenCharacters.find(character) != std::wstring_view::npos) character = L'_';
  }
  // Replacement comes before trimming and cutting, so a name made only of blanks comes back empty.
  name = platform::CutToUtf16Units(TrimBlanks(name), kMaxFileNameUnits);
  // "." and ".." would name the folder itself or its parent, so they become "_" and "__".
  if (IsDotName(name)) name.assign(name.size(), L'_');
  return name;
}

std::wstring GetExtensionLower(std::wstring_view name) {
  const std::size_t dot = name.rfind(L'.');
  // No dot, or a dot ending the name, gives no extension; "A.PDF" gives ".pdf".
  if (dot == std::wstring_view::npos || dot + 1 == name.size()) return {};
  // A separator after the last dot means the dot belongs to a folder name, not to the file.
  if (name.find_first_of(L"\\/", dot) != std::wstring_view::npos) return {};
  std::wstring extension(name.substr(dot));
  for (wchar_t& character : extension) {
    if (character >= L'A' && character <= L'Z') character = character - L'A' + L'a';
  }
  return extension;
}

std::wstring FormatFallbackName(int ordinal) {
  wchar_t name[40];
  std::swprintf(name, std::size(name), L"attachment_%03d.bin", ordinal);
  return name;
}

std::string FormatExportDateText(std::uint64_t filetime) {
  using namespace std::chrono;
  // Zero and values past the int64 range give "nodate"; the cap keeps the signed day count valid.
  if (filetime == 0 || filetime > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return "nodate";
  }
  // Example: 134'774 days' worth of ticks gives day 0 of the Unix epoch, 1970-01-01.
  const sys_days day{days{static_cast<std::int64_t>(filetime / kTicksPerDay) - kFiletimeEpochDays}};
  const year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(static_cast<int>(date.year())),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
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
  name = SanitizeFileName(name);
  // A name that sanitizes to nothing, such as all blanks with date naming off, becomes
  // attachment_007.bin for ordinal 7.
  return name.empty() ? FormatFallbackName(ordinal) : name;
}
