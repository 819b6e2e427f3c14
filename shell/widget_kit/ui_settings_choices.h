// What the kit's settings page offers and what Apply does with the user's choices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/locale_manager.h"

namespace widget_kit {

// The language list's names in the manager's order, read without changing the current
// language, and the entry of the settings' language (0 when none matches).
struct LanguageChoices {
  std::vector<std::wstring> names;
  int initialIndex = 0;
};
LanguageChoices BuildLanguageChoices(const LocaleManagerBase::LanguageList& languages,
                                     const std::wstring& currentLocale);

// The page's state when Apply is pressed; an absent control is left alone.
struct SettingsChoices {
  bool hasUpdatesBox = false;
  bool updatesChecked = false;
  bool hasLanguageList = false;
  int selectedLanguage = -1;  // -1: no entry selected
  LanguageChoices languages;
};

// Where Apply writes.
class SettingsApplyTarget {
 public:
  virtual ~SettingsApplyTarget() = default;
  virtual void SetDisableUpdates(std::uint8_t disable) = 0;
  // Selects the language by its display name and stores the name as the settings' locale.
  virtual void SelectLanguage(const std::wstring& displayName) = 0;
  // The main window re-applies its texts.
  virtual void RelocalizeMainWindow() = 0;
  virtual void SaveSettings() = 0;
};

// The update box sets disableUpdates (0 when checked); another language than the one the page
// opened with is selected, stored whole and re-applied to the main window; then the settings
// are saved.
void ApplySettings(const SettingsChoices& choices, SettingsApplyTarget& target);

}  // namespace widget_kit
