/*
 * Turns the locale manager's language list into the page's entries and writes the page's state to
 * an apply target.
 */
#include "shell/widget_kit/ui_settings_choices.h"

namespace widget_kit {

LanguageChoices BuildLanguageChoices(const LocaleManagerBase::LanguageList& languages,
                                     const std::wstring& currentLocale) {
  LanguageChoices choices;
  bool matched = false;
  for (const auto& [code, name] : languages) {
    // Matches on the display name, and the first match wins; with no match initialIndex stays 0.
    if (!matched && name == currentLocale) {
      choices.initialIndex = static_cast<int>(choices.names.size());
      matched = true;
    }
    choices.names.push_back(name);
  }
  return choices;
}

void ApplySettings(const SettingsChoices& choices, SettingsApplyTarget& target) {
  // The flag is inverted: a checked box stores 0.
  if (choices.hasUpdatesBox) target.SetDisableUpdates(choices.updatesChecked ? 0 : 1);
  const int selected = choices.selectedLanguage;
  // The language is applied only for a valid index other than the entry the page opened with;
  // opened on 2 and still on 2 means no SelectLanguage or RelocalizeMainWindow.
  if (choices.hasLanguageList && selected >= 0 &&
      selected < static_cast<int>(choices.languages.names.size()) &&
      selected != choices.languages.initialIndex) {
    target.SelectLanguage(choices.languages.names[static_cast<std::size_t>(selected)]);
    target.RelocalizeMainWindow();
  }
  // Saves even when nothing changed.
  target.SaveSettings();
}

}  // namespace widget_kit
