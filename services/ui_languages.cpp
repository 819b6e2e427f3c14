/*
 * Translates between installer codes, display names and locale signals through kRows, whose row
 * index is also the index into UiLanguageNames. Signals come from /etc/default/locale or
 * /etc/locale.conf and from the environment. SplitLocaleName splits each into a language and a
 * country. LanguageOfSignals takes the first row that matches any signal, so table order breaks
 * ties: a German system with a French user gives Deutsch, and an English system with a German user
 * gives English.
 */
#include "services/ui_languages.h"

#include <cstdlib>
#include <fstream>

namespace {

struct LanguageRow {
  std::wstring_view installerCode;
  std::string_view language;  // the ISO 639 code of the row's Windows primary language
  std::string_view country;   // compared as written: "EN", "SP", "KO" and "SV" match no country
};

// In the order of UiLanguageNames. Rows from 19 on carry no language, the last two no country.
constexpr std::array<LanguageRow, UiLanguageNames.size()> kRows = {{
    {L"english", "en", "EN"},
    {L"spanish", "es", "SP"},
    {L"german", "de", "DE"},
    {L"french", "fr", "FR"},
    {L"russian", "ru", "RU"},
    {L"japanese", "ja", "JP"},
    {L"arabic", "ar", "SA"},
    {L"chinesesimplified", "zh", "CN"},
    {L"czech", "cs", "CZ"},
    {L"danish", "da", "DK"},
    {L"dutch", "nl", "NL"},
    {L"finnish", "fi", "FI"},
    {L"greek", "el", "GR"},
    {L"hungarian", "hu", "HU"},
    {L"italian", "it", "IT"},
    {L"polish", "pl", "PL"},
    {L"portuguese", "pt", "PT"},
    {L"slovenian", "sl", "SI"},
    {L"turkish", "tr", "TR"},
    {L"traditionalchinese", "", "TW"},
    {L"swedish", "", "SV"},
    {L"korean", "", "KO"},
    {L"vietnamese", "", "VN"},
    {L"norwegian", "", ""},
    {L"indonesian", "", ""},
}};

struct LocaleParts {
  std::string language;
  std::string country;
};

// "language[_COUNTRY][.codeset][@modifier]".
LocaleParts SplitLocaleName(std::string_view name) {
  // "de_AT.UTF-8@euro" is cut to "de_AT" and gives language "de" and country "AT"; "en" gives "en"
  // and no country.
  name = name.substr(0, name.find_first_of(".@"));
  const std::size_t underscore = name.find('_');
  LocaleParts parts{std::string(name.substr(0, underscore)), {}};
  if (underscore != std::string_view::npos) parts.country = std::string(name.substr(underscore + 1));
  // "C.UTF-8" is cut to "C", and both parts are cleared, not just the language.
  if (parts.language == "C" || parts.language == "POSIX") parts = {};
  return parts;
}

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The first of the variables that is set and not empty.
std::string_view FirstSet(std::initializer_list<const char*> names) {
  // An empty variable counts as unset, so LC_ALL="" falls through to LC_MESSAGES.
  for (const char* name : names) {
    if (!Environment(name).empty()) return Environment(name);
  }
  return {};
}

// LANG from a file of shell assignments such as /etc/default/locale.
std::string LangOfFile(const char* file) {
  // Takes the first line that starts exactly with "LANG=" and removes matching outer quotes. A
  // missing file or no such line gives an empty text.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("LANG=")) continue;
    std::string value = line.substr(5);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

}  // namespace

LanguageSignals LanguageSignalsFromLocales(std::string_view systemLocale, std::string_view userLocale,
                                           std::string_view languageList) {
  const LocaleParts user = SplitLocaleName(userLocale);
  // With "fr:en" only "fr" is used; without a colon the whole list counts. An empty list gives no
  // language, and the user's locale language is used instead. The country always comes from the
  // user's locale.
  const LocaleParts listed = SplitLocaleName(languageList.substr(0, languageList.find(':')));
  return LanguageSignals{SplitLocaleName(systemLocale).language,
                         listed.language.empty() ? user.language : listed.language, user.country};
}

LanguageSignals CurrentLanguageSignals() {
  std::string systemLocale = LangOfFile("/etc/default/locale");
  // The second file is read only when the first gives no LANG.
  if (systemLocale.empty()) systemLocale = LangOfFile("/etc/locale.conf");
  return LanguageSignalsFromLocales(systemLocale, FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"}),
                                    Environment("LANGUAGE"));
}

std::optional<std::wstring_view> LanguageOfInstallerCode(std::wstring_view installerCode) {
  for (std::size_t row = 0; row < kRows.size(); ++row) {
    // Exact comparison: "German" does not match "german".
    if (kRows[row].installerCode == installerCode) return UiLanguageNames[row];
  }
  return std::nullopt;
}

std::optional<std::wstring_view> LanguageOfSignals(const LanguageSignals& signals) {
  const auto matches = [](std::string_view entry, const std::string& signal) {
    // Empty entries never match, so an empty signal matches nothing. The last two rows have
    // neither a language nor a country, so they can only be reached through an installer code.
    return !entry.empty() && entry == signal;
  };
  for (std::size_t row = 0; row < kRows.size(); ++row) {
    if (matches(kRows[row].language, signals.systemLanguage) || matches(kRows[row].language, signals.userLanguage) ||
        matches(kRows[row].country, signals.userCountry)) {
      return UiLanguageNames[row];
    }
  }
  return std::nullopt;
}

std::optional<std::wstring_view> InstallerCodeOfLanguage(std::wstring_view displayName) {
  for (std::size_t row = 0; row < kRows.size(); ++row) {
    // The reverse of LanguageOfInstallerCode; the display name must match exactly.
    if (UiLanguageNames[row] == displayName) return kRows[row].installerCode;
  }
  return std::nullopt;
}
