/*
 * Builds the settings record over a registry store, picks the user-interface language on
 * construction, and supplies the shared settings lock.
 */
#include "services/app_settings.h"

#include <cstdlib>
#include <ctime>

#include "platform/never_destroyed.h"
#include "services/ui_languages.h"

AppSettings::AppSettings() : AppSettings(platform::CurrentUserRegistry()) {}

AppSettings::AppSettings(platform::RegistryStore& registry) : registry_(&registry) {
  PickUiLanguage();
  static std::once_flag seeded;
  // The random seed is set once per process, however many records are built.
  std::call_once(seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
}

std::wstring AppSettings::GetInstallerLanguageCode() const {
  const auto code = InstallerCodeOfLanguage(locale);
  // When locale has no installer code, the stored installerLanguage is returned as it is.
  return code ? std::wstring(*code) : installerLanguage;
}

BatchSettings::BatchSettings() = default;

BatchSettings::BatchSettings(platform::RegistryStore& registry) : AppSettings(registry) {}

BatchSettings BatchSettings::Snapshot() const {
  std::lock_guard lock(SettingsMutex());
  return *this;
}

std::mutex& SettingsMutex() {
  static platform::NeverDestroyed<std::mutex> mutex;
  return *mutex;
}
