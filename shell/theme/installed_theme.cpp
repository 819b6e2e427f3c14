/*
 * Reads the saved theme name from the registry and builds that theme, falling back to the native
 * base PaintManager. InstalledSlot holds the single installed theme in a function-local static,
 * which InstallTheme replaces and InstalledTheme reads.
 */
#include "shell/theme/installed_theme.h"

#include <string>
#include <utility>

#include "platform/registry_value.h"
#include "platform/text.h"

namespace theme {
namespace {

std::unique_ptr<PaintManager>& InstalledSlot() {
  static std::unique_ptr<PaintManager> installed;
  return installed;
}

}  // namespace

std::unique_ptr<PaintManager> LoadSavedTheme(platform::RegistryStore& registry,
                                             BaseColorQuery base, const FontSpec& stockFont) {
  platform::RegistryKey key;
  platform::RegistryValue value;
  // Any miss falls through to the native look: no key, no value, a non-string value, or a name
  // CreatePaintManager does not know.
  if (platform::RegistryKey::Root(registry).OpenSubKey(kThemeStateKey, key) ==
          platform::RegistryStatus::Ok &&
      key.QueryValue(kThemeStateValue, value) == platform::RegistryStatus::Ok &&
      value.type == platform::RegistryType::String) {
    const std::string name = platform::WideToUtf8(platform::TextFromRegistryBytes(value.data));
    if (auto saved = CreatePaintManager(name, base, stockFont)) return saved;
  }
  return std::make_unique<PaintManager>(std::move(base));
}

PaintManager* InstalledTheme() { return InstalledSlot().get(); }

void InstallTheme(std::unique_ptr<PaintManager> theme) { InstalledSlot() = std::move(theme); }

}  // namespace theme
