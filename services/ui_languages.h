// The 25 user-interface languages and how the first start picks one: from the language the
// installer ran in, else from the system's and the user's language or the user's country.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The languages' own display names, in table order.
inline constexpr std::array<std::wstring_view, 25> UiLanguageNames = {
    L"English",  L"Español",  L"Deutsch", L"Français", L"Русский",   L"日本語",    L"العربية",
    L"简体中文", L"Čeština",  L"Dansk",   L"Nederlands", L"Suomi",   L"Ελληνικά",  L"Magyar",
    L"Italiano", L"Polski",   L"Português", L"Slovenski", L"Türkçe", L"繁體中文", L"Svenska",
    L"한국어",   L"Việt",     L"Norsk",   L"Bahasa Indonesia",
};

// What the system tells about the language to show. Languages are ISO 639 codes ("de"),
// the country an ISO 3166 code as the locale spells it ("AT"); empty when unknown.
struct LanguageSignals {
  std::string systemLanguage;
  std::string userLanguage;
  std::string userCountry;
};

// Signals from locale names as Linux spells them ("de_AT.UTF-8@euro"): the system's default
// locale, the user's locale and the user's LANGUAGE list, whose first entry, when there is
// one, names the user's language. "C" and "POSIX" name no language.
LanguageSignals LanguageSignalsFromLocales(std::string_view systemLocale, std::string_view userLocale,
                                           std::string_view languageList);
// The running system's signals: LANG of /etc/default/locale (or /etc/locale.conf), and the
// user's LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
LanguageSignals CurrentLanguageSignals();

// The display name of an installer code ("german"), compared exactly.
std::optional<std::wstring_view> LanguageOfInstallerCode(std::wstring_view installerCode);
// The first row in table order whose language is the system's, whose language is the user's or
// whose country is the user's; nothing when no row matches.
std::optional<std::wstring_view> LanguageOfSignals(const LanguageSignals& signals);
// The installer code of a display name; nothing when the name is not in the table.
std::optional<std::wstring_view> InstallerCodeOfLanguage(std::wstring_view displayName);
