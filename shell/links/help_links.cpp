/*
 * Builds the Help menu's outside links from a LinkContext: the tracking query with its product,
 * affiliate, source and campaign fields, and the site address rewritten per UI language. It also
 * builds the support mail link and the report-a-bug text, and checks that language texts can be
 * used as addresses or site paths.
 */
#include "shell/links/help_links.h"

#include <array>

#include "services/ui_languages.h"

namespace help_links {
namespace {

struct Product {
  std::wstring_view shortName;
  int number;
};
constexpr std::array kProducts{Product{L"tamblet", 101}, Product{L"tamblet-pro", 102}};
// ProductNumber returns this for any short name not found in kProducts.
constexpr int kUnknownProduct = 100;

// Which site of a language's rows an address must name, and what replaces its domain.
struct SiteRow {
  std::wstring_view language;
  std::wstring_view site;
  std::wstring_view replacement;
};
constexpr std::wstring_view kSite = L"tamblet";
// A row applies when the language's own display name matches and the site text appears anywhere in
// the address.
constexpr std::array kSiteRows{
    SiteRow{L"Espa\u00F1ol", kSite, L".com/es"},
    SiteRow{L"Deutsch", kSite, L".com/de"},
    SiteRow{L"Fran\u00E7ais", kSite, L".com/fr"},
    SiteRow{L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439", kSite, L".com/ru"},
    SiteRow{L"\u65E5\u672C\u8A9E", kSite, L".com/ja"},
    SiteRow{L"\u0627\u0644\u0639\u0631\u0628\u064A\u0629", kSite, L".com/ar"},
    SiteRow{L"\u7B80\u4F53\u4E2D\u6587", kSite, L".com/zh"},
    SiteRow{L"Italiano", kSite, L".com/it"},
    SiteRow{L"Portugu\u00EAs", kSite, L".com/pt"},
};

std::wstring ReplaceAll(std::wstring text, std::wstring_view from, std::wstring_view to) {
  // The next search starts after the inserted text. So a replacement that contains the searched
  // text, such as ".com" into ".com/de", does not loop forever.
  for (std::size_t at = text.find(from); at != std::wstring::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::wstring LinkAffiliateId(const LinkContext& context) {
  return context.partnerCode.empty() ? L"kestrelvan" : context.partnerCode;
}

std::wstring LinkSourceText(const LinkContext& context) {
  return context.partnerCode.empty() ? L"unknown" : context.partnerCode;
}

std::wstring LinkCampaignText(const LinkContext& context) {
  // With no campaign info the campaign is "none". Otherwise, app "App", info "Info" and no partner
  // give "Build App - Info - unknown".
  if (context.partnerCampaignInfo.empty()) return L"none";
  return L"Build " + context.appName + L" - " + context.partnerCampaignInfo + L" - " +
         LinkSourceText(context);
}

int ProductNumber(std::wstring_view programShort) {
  for (const Product& product : kProducts) {
    if (product.shortName == programShort) return product.number;
  }
  return kUnknownProduct;
}

std::wstring BuildLinkQuery(const LinkContext& context, std::wstring_view action) {
  // utm_content packs the action, the link version and the language, for example
  // "action-help,v-1.3,lang-en".
  const std::wstring content = L"action-" + std::wstring(action) + L",v-" + kLinkVersion +
                               L",lang-" + context.installerLanguage;
  const std::wstring query =
      L"lang=" + context.installerLanguage + L"&pid=" +
      std::to_wstring(ProductNumber(context.programShort)) + L"&a_aid=" +
      LinkAffiliateId(context) + L"&noAI=" + (context.disableAI ? L"yes" : L"no") +
      L"&theme=" + context.themeName + L"&utm_nooverride=1&utm_source=" +
      LinkSourceText(context) + L"&utm_medium=program&utm_campaign=" +
      LinkCampaignText(context) + L"&utm_content=" + content + L"&utm_term=" + context.appName;
  return ReplaceAll(query, L" ", L"%20");
}

std::wstring LocalizeSiteUrl(std::wstring_view url, std::wstring_view language) {
  std::wstring_view replacement;
  for (const SiteRow& row : kSiteRows) {
    // There is no break, so when several rows match, the last one wins.
    if (row.language == language && url.find(row.site) != std::wstring_view::npos) {
      replacement = row.replacement;
    }
  }
  const std::wstring address(url);
  if (replacement.empty()) return address;
  if (address.find(L".org") != std::wstring::npos) return ReplaceAll(address, L".org", replacement);
  if (address.find(L".com") != std::wstring::npos) return ReplaceAll(address, L".com", replacement);
  return address;
}

std::wstring SupportPageForLanguage(std::wstring_view url, std::wstring_view language) {
  constexpr std::size_t kLocalisedLanguages = 10;
  const auto& names = UiLanguageNames;
  bool localised = false;
  // Only names at indices 1 through 9 of UiLanguageNames, or fewer if the list is shorter, are
  // localised; index 0 and later names leave the address unchanged.
  for (std::size_t i = 1; i < kLocalisedLanguages && i < names.size(); ++i) {
    if (names[i] == language) localised = true;
  }
  return localised ? LocalizeSiteUrl(url, language) : std::wstring(url);
}

std::wstring SupportMailLink(std::wstring_view address, std::wstring_view appName) {
  return L"mailto:" + std::wstring(address) + L"?Subject=\"" + std::wstring(appName) +
         L" - support request\"";
}

std::wstring ReportBugMenuText(const TextOf& text) {
  constexpr std::wstring_view kKey = L"MENU_HELP_REPORTBUG";
  const std::wstring found = text(kKey);
  // A missing key may come back empty or as the key itself, and both give the English default.
  if (found.empty() || found == kKey) return L"Report a Bug...";
  return found;
}

std::wstring WebAddressOr(const std::wstring& text, std::wstring_view fallback) {
  if (text.starts_with(L"https://") || text.starts_with(L"http://")) return text;
  return std::wstring(fallback);
}

std::wstring SitePathOr(const std::wstring& text, std::wstring_view fallback) {
  // A leading "//" would make the text a network-path reference to another host rather than a path
  // on this site; blanks, tabs and line breaks are refused as well.
  const bool path = text.starts_with(L"/") && !text.starts_with(L"//") &&
                    text.find_first_of(L" \t\r\n") == std::wstring::npos;
  return path ? text : std::wstring(fallback);
}

}  // namespace help_links
