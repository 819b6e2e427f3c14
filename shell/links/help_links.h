// The Help menu's outside links: the support mail, the web links with their query, the site
// address per language, and the report-a-bug item's text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace help_links {

// The program's site; links are built on it.
inline constexpr wchar_t kMainSiteUrl[] = L"https://www.tamblet.invalid";
inline constexpr wchar_t kLinkVersion[] = L"1.3";

// What the query tells the site, read from the settings and the language texts.
struct LinkContext {
  std::wstring installerLanguage;
  std::wstring partnerCode;
  std::wstring partnerCampaignInfo;
  std::wstring programShort;
  std::wstring themeName;
  bool disableAI = false;
  std::wstring appName;
};

std::wstring LinkAffiliateId(const LinkContext& context);
std::wstring LinkSourceText(const LinkContext& context);
std::wstring LinkCampaignText(const LinkContext& context);
int ProductNumber(std::wstring_view programShort);

// The query (without "?") for an action; spaces become %20, nothing else is escaped.
std::wstring BuildLinkQuery(const LinkContext& context, std::wstring_view action);

// The site address for a UI language's display name: its ".org" (else ".com") replaced as
// the language table says; unchanged for other languages and other domains.
std::wstring LocalizeSiteUrl(std::wstring_view url, std::wstring_view language);
// The support page: localised only for the first ten UI languages after English.
std::wstring SupportPageForLanguage(std::wstring_view url, std::wstring_view language);

// "mailto:<address>?Subject="<app name> - support request"".
std::wstring SupportMailLink(std::wstring_view address, std::wstring_view appName);

// The language's text of MENU_HELP_REPORTBUG, else "Report a Bug...".
using TextOf = std::function<std::wstring(std::wstring_view key)>;
std::wstring ReportBugMenuText(const TextOf& text);

// A language text that must be a web address: itself when it is http or https, else
// fallback.
std::wstring WebAddressOr(const std::wstring& text, std::wstring_view fallback);
// A language text that must be a path on the site: itself when it starts with one "/" and
// holds no blank, else fallback.
std::wstring SitePathOr(const std::wstring& text, std::wstring_view fallback);

}  // namespace help_links
