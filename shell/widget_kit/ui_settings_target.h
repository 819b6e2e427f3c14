// Apply of the kit's settings page on the program's own settings and language manager.
#pragma once

#include <functional>

#include "shell/widget_kit/ui_settings_choices.h"

class BatchSettings;

namespace widget_kit {

class AppSettingsApplyTarget : public SettingsApplyTarget {
 public:
  // relocalize re-applies the main window's texts (may be empty).
  AppSettingsApplyTarget(BatchSettings& settings, LocaleManagerBase& languages,
                         std::function<void()> relocalize);

  void SetDisableUpdates(std::uint8_t disable) override;
  void SelectLanguage(const std::wstring& displayName) override;
  void RelocalizeMainWindow() override;
  void SaveSettings() override;

 private:
  BatchSettings& settings_;
  LocaleManagerBase& languages_;
  std::function<void()> relocalize_;
};

}  // namespace widget_kit
