/*
 * Fills the start-up probe's records from wxWidgets: Display reads screen density, size, monitor
 * count and language; SystemFonts reads the default GUI font; ThemeFont measures that same font in
 * a screen device context once a theme is installed. Where the toolkit has only one source for two
 * fields, the same value fills both, such as system and theme DPI, menu and message faces, or
 * native and engine widths. The two font probes return no record when the toolkit gives no valid
 * font.
 */
#include "shell/window/wx_ui_probe.h"

#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "shell/theme/installed_theme.h"

namespace {

// Any heavier weight is written as this value in ThemeFont.
constexpr int kBoldWeight = 700;
// The sample whose pixel width ThemeFont records.
constexpr wchar_t kProbeText[] = L"Add File(s)";

std::string FaceOf(const wxFont& font) { return font.GetFaceName().utf8_string(); }

}  // namespace

UiDisplayProbe WxUiProbeSource::Display() {
  UiDisplayProbe probe;
  const wxSize dpi = wxScreenDC().GetPPI();
  // The screen's pixels per inch serve as system and theme DPI alike.
  probe.systemDpiX = probe.themeDpiX = dpi.GetWidth();
  probe.systemDpiY = probe.themeDpiY = dpi.GetHeight();
  probe.dpiAwareness = 1;
  // Scale against 96 DPI: 144 DPI gives 1.5; a reported width of 0 falls back to 1.0.
  probe.themeScale = dpi.GetWidth() > 0 ? dpi.GetWidth() / 96.0 : 1.0;
  // Only the first display's geometry is read, however many monitors are counted below.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  probe.screenWidth = screen.GetWidth();
  probe.screenHeight = screen.GetHeight();
  probe.monitors = static_cast<int>(wxDisplay::GetCount());
  probe.codePage = 65001;  // UTF-8
  probe.uiLanguage = static_cast<unsigned>(wxLocale::GetSystemLanguage());
  return probe;
}

std::optional<UiSystemFontsProbe> WxUiProbeSource::SystemFonts() {
  const wxFont menu = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // No record at all rather than one filled from an invalid font.
  if (!menu.IsOk()) return std::nullopt;
  UiSystemFontsProbe probe;
  probe.menuFace = probe.messageFace = FaceOf(menu);
  // The pixel height is stored negated: a 13-pixel font gives -13.
  probe.menuHeight = probe.messageHeight = -menu.GetPixelSize().GetHeight();
  probe.menuWeight = menu.GetNumericWeight();
  return probe;
}

std::optional<UiThemeFontProbe> WxUiProbeSource::ThemeFont() {
  // Every theme draws with the desktop's GUI font; before one is installed there is none.
  if (theme::InstalledTheme() == nullptr) return std::nullopt;
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (!font.IsOk()) return std::nullopt;
  wxScreenDC dc;
  dc.SetFont(font);
  UiThemeFontProbe probe;
  probe.askedFace = probe.actualFace = FaceOf(font);
  probe.height = -font.GetPixelSize().GetHeight();
  // Weights of 700 and more are written as 700, so 900 becomes 700 and 400 stays 400.
  probe.weight = font.GetNumericWeight() >= kBoldWeight ? kBoldWeight : font.GetNumericWeight();
  probe.metricHeight = dc.GetCharHeight();
  probe.averageCharWidth = dc.GetCharWidth();
  // One measurement fills both the native and the engine width.
  probe.nativeWidth = probe.engineWidth = dc.GetTextExtent(kProbeText).GetWidth();
  probe.spaceWidth = dc.GetTextExtent(L" ").GetWidth();
  // GTK draws every plain text with the system's own text drawing: the switch is always on.
  probe.plainTextWasOn = true;
  return probe;
}
