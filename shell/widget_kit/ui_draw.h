// The widget kit's drawing helpers on a wxWidgets device context: fills with frames, rounded
// fills, gradients, the band gradient a widget continues, text measuring and glyphs.
#pragma once

#include <optional>

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/window.h>

#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_layouts.h"
#include "shell/widget_kit/ui_painter.h"

namespace widget_kit {

wxColour ToWx(UiColor color);
wxRect ToWx(const UiRect& rect);
UiRect FromWx(const wxRect& rect);

// Fills; outlines with frame unless it is absent.
void UiFillAndFrame(wxDC& dc, const wxRect& rect, UiColor fill, std::optional<UiColor> frame);
// A rounded rectangle with corner radius; a radius of 1 or less is UiFillAndFrame.
void UiFillRoundRect(wxDC& dc, const wxRect& rect, UiColor fill, std::optional<UiColor> border,
                     int radius);
// A vertical gradient, row by row.
void UiFillGradient(wxDC& dc, const wxRect& rect, UiColor from, UiColor to);
// Paints rect (at source's screen position) with the rows of band's gradient at the same
// screen heights.
void UiFillGradientBand(wxDC& dc, const wxRect& rect, const wxRect& sourceOnScreen,
                        const wxRect& bandOnScreen, UiColor from, UiColor to);
// The width of the window's text (or "W" when empty) in font (else the window's) plus
// 2 * margin, at least minimum.
int UiMeasureTextWidth(wxWindow& window, const wxFont* font, int margin, int minimum);

// Wraps the control's label on word boundaries to width (a longer word keeps a line of its
// own), sets it, and answers the wrapped text's height in the control's font.
int UiWrapLabel(wxControl& control, int width);

// A dotted focus rectangle inset into rect.
void UiDrawFocusRect(wxDC& dc, const wxRect& rect, int inset, UiColor color);

// Draws the kit's glyphs and the themes' painting on a device context.
class WxUiPainter : public UiPainter {
 public:
  explicit WxUiPainter(wxDC& dc) : dc_(dc) {}
  void SetPen(UiColor color, int width) override;
  void Line(UiPoint from, UiPoint to) override;
  void RectOutline(UiPoint topLeft, UiPoint bottomRight) override;
  void CircleOutline(UiPoint centre, int radius) override;
  void FillRect(const UiRect& rect, UiColor color) override;
  void GradientRect(const UiRect& rect, UiColor left, UiColor right) override;
  // Right-to-left runs start with a right-to-left mark, so that the toolkit's bidirectional
  // layout reads them right to left; other runs take their order from their text.
  void Text(const UiTextRun& run) override;
  void Image(const UiImage& image, const UiRect& rect) override;
  UiSize MeasureText(std::string_view text, const UiFontSpec& font) override;

 private:
  wxDC& dc_;
};

}  // namespace widget_kit
