// The process's one theme, restored at start-up from the saved theme state, and the native
// look when no state names one of the program's themes.
#pragma once

#include <memory>

#include "platform/registry.h"
#include "shell/theme/paint_managers.h"

namespace theme {

// Where the saved theme state lies: a key of the settings and the value naming the class.
inline constexpr wchar_t kThemeStateKey[] = L"Software\\kestrelvan\\PWX\\Theme";
inline constexpr wchar_t kThemeStateValue[] = L"PaintManager";

// The theme the saved state names, its fonts made from stockFont, else the native look.
// Nothing is reported.
std::unique_ptr<PaintManager> LoadSavedTheme(platform::RegistryStore& registry,
                                             BaseColorQuery base, const FontSpec& stockFont = {});

// The installed theme, or null before the start-up installed one. Window thread only.
PaintManager* InstalledTheme();
void InstallTheme(std::unique_ptr<PaintManager> theme);

}  // namespace theme
