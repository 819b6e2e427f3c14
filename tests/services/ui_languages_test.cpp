/*
 * Tests the choice of interface language. LanguageOfSignals turns a system language, a user
 * language and a user country into a display name from a table of rows. LanguageSignalsFromLocales
 * takes those signals from Linux locale names, and CurrentLanguageSignals reads them from the
 * environment. Installer codes and display names convert both ways.
 */
#include "services/ui_languages.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"

namespace {

struct PickCase {
  const char* what;
  // In order: the system language, the user language and the user country.
  LanguageSignals signals;
  std::optional<std::wstring_view> expected;
};

TEST(UiLanguages, PicksTheFirstRowThatMatchesAnySignal) {
  // The first matching row wins: a "zh" language picks Simplified Chinese even in Taiwan. With no
  // Dutch row, Japan's country code decides. The Svenska row matches the country code "SV" but not
  // "SE".
  const PickCase cases[] = {
      {"Chinese system, user in Taiwan", {"zh", "zh", "TW"}, L"简体中文"},
      {"Swedish system in Sweden", {"sv", "sv", "SE"}, std::nullopt},
      {"Dutch languages, user in Japan", {"nl", "nl", "JP"}, L"日本語"},
      {"English system, German user", {"en", "de", "DE"}, L"English"},
      {"German system, English user", {"de", "en", "GB"}, L"English"},
      {"only the country of Taiwan", {"", "", "TW"}, L"繁體中文"},
      {"the country code written for Svenska", {"", "", "SV"}, L"Svenska"},
      {"Brazilian Portuguese user", {"", "pt", "BR"}, L"Português"},
      {"Slovenian system", {"sl", "", ""}, L"Slovenski"},
      {"nothing known", {"", "", ""}, std::nullopt},
  };
  for (const auto& [what, signals, expected] : cases) {
    EXPECT_EQ(LanguageOfSignals(signals), expected) << what;
  }
}

TEST(UiLanguages, ReadsLanguagesAndCountryFromLinuxLocaleNames) {
  struct Case {
    const char* system;
    const char* user;
    const char* languageList;
    LanguageSignals expected;
  };
  // Encoding and "@" modifiers are dropped, and C and POSIX give no language. The first entry of
  // the language list replaces the user language, but the country still comes from the user's
  // locale: "pt_BR:pt" with ja_JP gives pt and JP.
  const Case cases[] = {
      {"de_DE.UTF-8", "fr_CA.UTF-8@euro", "", {"de", "fr", "CA"}},
      {"C.UTF-8", "POSIX", "it:en", {"", "it", ""}},
      {"", "zh_TW", "", {"", "zh", "TW"}},
      {"en_US.UTF-8", "ja_JP.UTF-8", "pt_BR:pt", {"en", "pt", "JP"}},
  };
  for (const auto& [system, user, languageList, expected] : cases) {
    const LanguageSignals signals = LanguageSignalsFromLocales(system, user, languageList);
    EXPECT_EQ(signals.systemLanguage, expected.systemLanguage) << system;
    EXPECT_EQ(signals.userLanguage, expected.userLanguage) << user;
    EXPECT_EQ(signals.userCountry, expected.userCountry) << user;
  }
}

TEST(UiLanguages, TheUsersLocaleComesFromTheEnvironmentInGlibcOrder) {
  // An empty LC_ALL is passed over and LC_MESSAGES beats LANG. Once LC_ALL is set it decides the
  // country, while the first LANGUAGE entry decides the language.
  testsupport::ScopedEnvironment environment;
  environment.Set("LANG", "de_AT.UTF-8");
  environment.Set("LC_MESSAGES", "es_ES.UTF-8");
  environment.Set("LC_ALL", "");
  environment.Unset("LANGUAGE");
  LanguageSignals signals = CurrentLanguageSignals();
  EXPECT_EQ(signals.userLanguage, "es");
  EXPECT_EQ(signals.userCountry, "ES");
  environment.Set("LC_ALL", "pt_BR.UTF-8");
  environment.Set("LANGUAGE", "it:en");
  signals = CurrentLanguageSignals();
  EXPECT_EQ(signals.userLanguage, "it");
  EXPECT_EQ(signals.userCountry, "BR");
}

TEST(UiLanguages, InstallerCodesAndDisplayNamesBelongTogether) {
  // All 25 names must round-trip through their installer codes.
  ASSERT_EQ(UiLanguageNames.size(), 25u);
  for (const std::wstring_view name : UiLanguageNames) {
    const auto code = InstallerCodeOfLanguage(name);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(LanguageOfInstallerCode(*code), name);
  }
  EXPECT_EQ(InstallerCodeOfLanguage(L"Deutsch"), L"german");
  EXPECT_EQ(LanguageOfInstallerCode(L"chinesesimplified"), L"简体中文");
  // Lookups match exactly, so a change of letter case finds nothing.
  EXPECT_EQ(LanguageOfInstallerCode(L"German"), std::nullopt);
  EXPECT_EQ(InstallerCodeOfLanguage(L"deutsch"), std::nullopt);
}

}  // namespace
