/*
 * Reads the update and download addresses from the current language's texts on every call, passing
 * each one with its built-in fallback to help_links::WebAddressOr.
 */
#include "shell/update/update_addresses.h"

#include "services/locale_manager.h"
#include "shell/links/help_links.h"
#include "shell/update/update_check.h"

namespace update_check {

std::wstring CurrentUpdateUrl() {
  return help_links::WebAddressOr(LocaleManager::Instance().GetText(L"APP_UPDATE_URL"),
                                  kBuiltinUpdateUrl);
}

std::wstring CurrentDownloadUrl() {
  return help_links::WebAddressOr(LocaleManager::Instance().GetText(L"APP_UPDATING_URL"),
                                  kBuiltinDownloadUrl);
}

}  // namespace update_check
