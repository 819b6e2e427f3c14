// The start-up's theme step on wxWidgets: the desktop's colours as the native look, and the
// saved theme restored over them.
#pragma once

#include "shell/theme/paint_managers.h"

namespace theme {

// System colour indices as the desktop gives them; translated numbers as the button face.
BaseColorQuery DesktopColors();
// The desktop's default GUI font, from which the themes make their fonts.
FontSpec DesktopStockFont();
// The screen's depth and the desktop's gradient colours.
ThemeEnvironment DesktopThemeEnvironment();
// Restores the saved theme (else the native look), sets up its colours and installs it.
void InstallStartupTheme();

}  // namespace theme
