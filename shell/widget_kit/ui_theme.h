// The widget kit's fonts and metrics at the screen's DPI: one instance for the process.
#pragma once

#include <array>

#include <wx/font.h>

#include "shell/widget_kit/ui_metrics.h"

namespace widget_kit {

class CUiTheme {
 public:
  // Made with its fonts on the first call; lives until the process ends.
  static CUiTheme& Instance();

  const wxFont& Font(int index) const { return fonts_[static_cast<std::size_t>(index)]; }
  const wxFont& RegularFont() const { return Font(kRegularFont); }
  const wxFont& SemiboldFont() const { return Font(kSemiboldFont); }
  const wxFont& BodyFont() const { return Font(kBodyFont); }
  const wxFont& BodyBoldFont() const { return Font(kBodyBoldFont); }
  const wxFont& SubtitleFont() const { return Font(kSubtitleFont); }
  const wxFont& TitleFont() const { return Font(kTitleFont); }

  const UiMetrics& Metrics() const { return metrics_; }
  int LineHeight() const { return metrics_.LineHeight(); }
  int ControlHeight() const { return metrics_.ControlHeight(); }
  int ButtonHeight() const { return metrics_.ButtonHeight(); }

 private:
  CUiTheme();

  UiMetrics metrics_;
  std::array<wxFont, std::size(kUiFonts)> fonts_;
};

// The face the kit asks for, else the desktop's own face when the system lacks it.
wxString UiFontFace();

}  // namespace widget_kit
