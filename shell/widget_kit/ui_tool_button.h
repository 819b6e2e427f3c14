// A flat tool button with a glyph and a text; on the header band it continues the band's
// gradient.
#pragma once

#include <string>

#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_owner_drawn_button.h"

namespace widget_kit {

class CUiToolButton : public UiOwnerDrawnButton {
 public:
  CUiToolButton(wxWindow* parent, wxWindowID id, int glyph, UiColor glyphColor = colors::kAccent);

  // The text width in the regular font plus 24, plus a glyph's room; without text the button
  // is as wide as it is high.
  int MeasureWidth() const;
  // The tooltip's text from a language key (none when empty).
  void SetTooltipKey(std::wstring key);
  const std::wstring& TooltipKey() const { return tooltipKey_; }
  void SetOnBand(bool onBand) { onBand_ = onBand; }
  int Glyph() const { return glyph_; }

 protected:
  void DrawItem(wxDC& dc, const UiButtonState& state) override;

 private:
  void DrawBandFace(wxDC& dc, const wxRect& rect, const UiButtonState& state);

  int glyph_;
  UiColor glyphColor_;
  bool onBand_ = false;
  std::wstring tooltipKey_;
};

}  // namespace widget_kit
