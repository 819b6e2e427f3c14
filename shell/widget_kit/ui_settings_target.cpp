/*
 * Carries out the settings page's apply steps on the program's settings and language manager. Each
 * setter writes its field through BatchSettings::Update; the language is switched on the manager
 * before it is recorded.
 */
#include "shell/widget_kit/ui_settings_target.h"

#include <utility>

#include "services/app_settings.h"

namespace widget_kit {

AppSettingsApplyTarget::AppSettingsApplyTarget(BatchSettings& settings,
                                               LocaleManagerBase& languages,
                                               std::function<void()> relocalize)
    : settings_(settings), languages_(languages), relocalize_(std::move(relocalize)) {}

void AppSettingsApplyTarget::SetDisableUpdates(std::uint8_t disable) {
  settings_.Update([disable](BatchSettings& s) { s.disableUpdates = disable; });
}

void AppSettingsApplyTarget::SelectLanguage(const std::wstring& displayName) {
  languages_.SelectLanguage(displayName);
  settings_.Update([&displayName](BatchSettings& s) { s.locale = displayName; });
}

void AppSettingsApplyTarget::RelocalizeMainWindow() {
  // The callback is optional, so an empty one is skipped.
  if (relocalize_) relocalize_();
}

void AppSettingsApplyTarget::SaveSettings() { settings_.Save(); }

}  // namespace widget_kit
