/*
 * Reads wxWidgets' system colours, default GUI font and display depth to build the native look and
 * the theme environment. It then restores the saved theme over them, setting up its colour table
 * before handing it to InstallTheme.
 */
#include "shell/theme/wx_theme_setup.h"

#include <wx/gdicmn.h>
#include <wx/settings.h>

#include "platform/registry.h"
#include "shell/theme/installed_theme.h"

namespace theme {
namespace {

ColorRef FromWx(const wxColour& colour) {
  return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
}

}  // namespace

BaseColorQuery DesktopColors() {
  return [](int number) {
    // The desktop's colour indices follow the system colour numbers.
    const bool systemIndex = number >= 0 && number < wxSYS_COLOUR_MAX;
    // Any other number, including the translated ones from 1000 up, reads the button face.
    const auto index = systemIndex ? static_cast<wxSystemColour>(number) : wxSYS_COLOUR_BTNFACE;
    return FromWx(wxSystemSettings::GetColour(index));
  };
}

FontSpec DesktopStockFont() {
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (!font.IsOk()) return {};
  // The pixel height is stored negated. A font that is not ok gives a default FontSpec.
  return {font.GetFaceName().utf8_string(), -font.GetPixelSize().GetHeight(),
          font.GetNumericWeight()};
}

ThemeEnvironment DesktopThemeEnvironment() {
  ThemeEnvironment environment;
  environment.bitsPerPixel = wxDisplayDepth();
  environment.visualStyles = true;
  environment.gradientFirst = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));
  environment.gradientSecond =
      FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_GRADIENTACTIVECAPTION));
  environment.buttonFace = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  return environment;
}

void InstallStartupTheme() {
  auto saved =
      LoadSavedTheme(platform::CurrentUserRegistry(), DesktopColors(), DesktopStockFont());
  saved->ColorTableSetup(DesktopThemeEnvironment());
  InstallTheme(std::move(saved));
}

}  // namespace theme
