/*
 * Pins the exact text of the help links: the tracking query built from a link context, site
 * addresses localised by a language name, the support mail link, the report-bug menu text, and the
 * checks that fall back when an address is not a web address or a site path is not local. Every
 * test compares against whole expected strings, so any change in key order, encoding or defaults
 * fails here.
 */
#include <gtest/gtest.h>

#include "shell/links/help_links.h"

namespace help_links {
namespace {

// A context with only language, theme and program name set; the tests start from it and change
// single fields.
LinkContext Plain() {
  LinkContext context;
  context.installerLanguage = L"english";
  context.themeName = L"KestrelvanNew";
  context.appName = L"Tamblet";
  return context;
}

TEST(BuildLinkQuery, WithoutInstallerValues) {
  // With no partner code the query uses fixed values: a_aid gets a built-in default, utm_source is
  // unknown and utm_campaign is none, while lang and theme carry the context's values.
  EXPECT_EQ(BuildLinkQuery(Plain(), L"kestrelvan_products"),
            L"lang=english&pid=100&a_aid=kestrelvan&noAI=no&theme=KestrelvanNew&utm_nooverride=1"
            L"&utm_source=unknown&utm_medium=program&utm_campaign=none"
            L"&utm_content=action-kestrelvan_products,v-1.3,lang-english&utm_term=Tamblet");
}

TEST(BuildLinkQuery, PartnerCampaignAndNoAI) {
  LinkContext context = Plain();
  context.partnerCode = L"abc";
  context.partnerCampaignInfo = L"spring";
  context.programShort = L"tamblet";
  context.disableAI = true;
  context.themeName.clear();
  context.installerLanguage.clear();
  // A partner code changes pid from 100 to 101 and fills a_aid and utm_source. A cleared language
  // or theme still leaves its key, only with an empty value, and disableAI turns noAI to yes.
  EXPECT_EQ(BuildLinkQuery(context, L"kestrelvan_support"),
            L"lang=&pid=101&a_aid=abc&noAI=yes&theme=&utm_nooverride=1&utm_source=abc"
            L"&utm_medium=program&utm_campaign=Build%20Tamblet%20-%20spring%20-%20abc"
            L"&utm_content=action-kestrelvan_support,v-1.3,lang-&utm_term=Tamblet");
  // The campaign text itself keeps its blanks; only its copy in the query has them encoded as %20.
  EXPECT_EQ(LinkCampaignText(context), L"Build Tamblet - spring - abc");
}

TEST(LocalizeSiteUrl, LanguagesAndDomains) {
  struct Case {
    const wchar_t* url;
    const wchar_t* language;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"https://www.tamblet.example.com", L"Deutsch", L"https://www.tamblet.example.com/de"},
      {L"https://www.tamblet.example.com", L"English", L"https://www.tamblet.example.com"},
      {L"https://www.tamblet.example.com", L"Nederlands", L"https://www.tamblet.example.com"},
      {L"https://www.tamblet.example.com", L"\u65E5\u672C\u8A9E", L"https://www.tamblet.example.com/ja"},
      {L"https://tamblet.example.org/x.org", L"Italiano", L"https://tamblet.example.com/it/x.com/it"},
      {L"https://www.tamblet.example.net", L"Deutsch", L"https://www.tamblet.example.net"},
      {L"https://www.other.example.com", L"Deutsch", L"https://www.other.example.com"},
  };
  // Several cases share a url, so the url is printed with each failure.
  for (const Case& c : cases) EXPECT_EQ(LocalizeSiteUrl(c.url, c.language), c.expected) << c.url;
}

TEST(SupportPageForLanguage, OnlyTheFirstTenLanguagesAfterEnglish) {
  const std::wstring page = L"https://www.tamblet.example.com/support.html";
  // Only Deutsch gets a language folder here; English, Nederlands and Italiano keep the page as
  // given.
  EXPECT_EQ(SupportPageForLanguage(page, L"English"), page);
  EXPECT_EQ(SupportPageForLanguage(page, L"Nederlands"), page);
  EXPECT_EQ(SupportPageForLanguage(page, L"Italiano"), page);
  EXPECT_EQ(SupportPageForLanguage(page, L"Deutsch"),
            L"https://www.tamblet.example.com/de/support.html");
}

TEST(HelpTexts, MailLinkReportItemAndLanguageAddresses) {
  EXPECT_EQ(SupportMailLink(L"support@tamblet.invalid", L"Tamblet"),
            L"mailto:support@tamblet.invalid?Subject=\"Tamblet - support request\"");
  // A long address is never cut.
  const std::wstring longAddress(400, L'a');
  // Worked size: 7 for "mailto:", 400 for the address and 30 for ?Subject= with the quoted "T -
  // support request".
  EXPECT_EQ(SupportMailLink(longAddress, L"T").size(), 7 + 400 + 30u);
  EXPECT_EQ(ReportBugMenuText([](std::wstring_view) { return std::wstring(L"Fehler melden"); }),
            L"Fehler melden");
  // A translator that returns the key unchanged, or one that returns an empty text, both yield the
  // built-in English label.
  EXPECT_EQ(ReportBugMenuText([](std::wstring_view key) { return std::wstring(key); }),
            L"Report a Bug...");
  EXPECT_EQ(ReportBugMenuText([](std::wstring_view) { return std::wstring(); }), L"Report a Bug...");
  EXPECT_EQ(WebAddressOr(L"https://x.example/v", L"fallback"), L"https://x.example/v");
  // Only web addresses pass; the file and javascript schemes get the fallback.
  EXPECT_EQ(WebAddressOr(L"file:///etc/passwd", L"fallback"), L"fallback");
  EXPECT_EQ(WebAddressOr(L"javascript:alert(1)", L"fallback"), L"fallback");
  EXPECT_EQ(SitePathOr(L"/news.html", L"/subscribe.html"), L"/news.html");
  // Text beginning with // or @ falls back, while a single leading slash is kept.
  EXPECT_EQ(SitePathOr(L"//evil.example/x", L"/subscribe.html"), L"/subscribe.html");
  EXPECT_EQ(SitePathOr(L"@evil.example", L"/subscribe.html"), L"/subscribe.html");
}

}  // namespace
}  // namespace help_links
