#include "shell/widget_kit/ui_draw.h"

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/pen.h>

namespace widget_kit {

wxColour ToWx(UiColor color) { return wxColour(color.red, color.green, color.blue); }
wxRect ToWx(const UiRect& rect) { return wxRect(rect.left, rect.top, rect.Width(), rect.Height()); }
UiRect FromWx(const wxRect& rect) {
  return {rect.GetLeft(), rect.GetTop(), rect.GetLeft() + rect.GetWidth(),
          rect.GetTop() + rect.GetHeight()};
}

void UiFillAndFrame(wxDC& dc, const wxRect& rect, UiColor fill, std::optional<UiColor> frame) {
  dc.SetBrush(wxBrush(ToWx(fill)));
  dc.SetPen(frame ? wxPen(ToWx(*frame)) : *wxTRANSPARENT_PEN);
  dc.DrawRectangle(rect);
}

void UiFillRoundRect(wxDC& dc, const wxRect& rect, UiColor fill, std::optional<UiColor> border,
                     int radius) {
  if (rect.IsEmpty()) return;
  if (radius <= 1) {
    UiFillAndFrame(dc, rect, fill, border);
    return;
  }
  dc.SetBrush(wxBrush(ToWx(fill)));
  dc.SetPen(wxPen(ToWx(border.value_or(fill))));
  dc.DrawRoundedRectangle(rect, radius);
}

void UiFillGradient(wxDC& dc, const wxRect& rect, UiColor from, UiColor to) {
  const int height = rect.GetHeight();
  if (height <= 0) return;
  for (int row = 0; row < height; ++row) {
    dc.SetPen(wxPen(ToWx(UiBlendColor(from, to, row * 100 / height))));
    dc.DrawLine(rect.GetLeft(), rect.GetTop() + row, rect.GetRight() + 1, rect.GetTop() + row);
  }
}

void UiFillGradientBand(wxDC& dc, const wxRect& rect, const wxRect& sourceOnScreen,
                        const wxRect& bandOnScreen, UiColor from, UiColor to) {
  if (bandOnScreen.GetHeight() <= 0) return;
  for (int row = 0; row < rect.GetHeight(); ++row) {
    const int percent = BandGradientPercent(sourceOnScreen.GetTop() + row, bandOnScreen.GetTop(),
                                            bandOnScreen.GetHeight());
    dc.SetPen(wxPen(ToWx(UiBlendColor(from, to, percent))));
    dc.DrawLine(rect.GetLeft(), rect.GetTop() + row, rect.GetRight() + 1, rect.GetTop() + row);
  }
}

int UiMeasureTextWidth(wxWindow& window, const wxFont* font, int margin, int minimum) {
  wxClientDC dc(&window);
  dc.SetFont(font != nullptr ? *font : window.GetFont());
  const wxString text = window.GetLabel().empty() ? wxString("W") : window.GetLabel();
  return std::max(dc.GetTextExtent(text).GetWidth() + 2 * margin, minimum);
}

void UiDrawFocusRect(wxDC& dc, const wxRect& rect, int inset, UiColor color) {
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(ToWx(color), 1, wxPENSTYLE_DOT));
  dc.DrawRectangle(wxRect(rect).Deflate(inset));
}

void WxUiPainter::SetPen(UiColor color, int width) {
  dc_.SetPen(wxPen(ToWx(color), width));
  dc_.SetBrush(*wxTRANSPARENT_BRUSH);
}

void WxUiPainter::Line(UiPoint from, UiPoint to) { dc_.DrawLine(from.x, from.y, to.x, to.y); }

void WxUiPainter::RectOutline(UiPoint topLeft, UiPoint bottomRight) {
  dc_.DrawRectangle(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
}

void WxUiPainter::CircleOutline(UiPoint centre, int radius) {
  dc_.DrawCircle(centre.x, centre.y, radius);
}

}  // namespace widget_kit
