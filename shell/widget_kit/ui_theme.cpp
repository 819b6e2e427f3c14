/*
 * Builds the kit's single theme. Its metrics come from the screen's vertical DPI and the system
 * edge height, falling back to 96 and 2. It makes one font per kUiFonts entry in the kit face, or
 * in the desktop's face when that face is missing.
 */
#include "shell/widget_kit/ui_theme.h"

#include <cstdlib>

#include <wx/dcscreen.h>
#include <wx/fontenum.h>
#include <wx/settings.h>

namespace widget_kit {
namespace {

constexpr char kKitFace[] = "Segoe UI";

int ScreenDpi() {
  const int dpi = wxScreenDC().GetPPI().GetHeight();
  return dpi > 0 ? dpi : 96;
}

int EdgeHeight() {
  const int edge = wxSystemSettings::GetMetric(wxSYS_EDGE_Y);
  return edge > 0 ? edge : 2;
}

}  // namespace

wxString UiFontFace() {
  if (wxFontEnumerator::IsValidFacename(kKitFace)) return kKitFace;
  return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
}

CUiTheme& CUiTheme::Instance() {
  // The object is never deleted, so its fonts stay valid even during static destruction.
  static CUiTheme* const theme = new CUiTheme();  // fonts outlive every widget
  return *theme;
}

CUiTheme::CUiTheme() : metrics_(ScreenDpi(), EdgeHeight()) {
  const wxString face = UiFontFace();
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    const int height = std::abs(metrics_.FontHeight(kUiFonts[i].points));
    // A size of 0 by height asks for a font of that pixel height, whatever its width.
    wxFont font(wxFontInfo(wxSize(0, height)).FaceName(face));
    font.SetNumericWeight(kUiFonts[i].weight);
    fonts_[i] = font;
  }
}

}  // namespace widget_kit
