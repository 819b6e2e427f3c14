/*
 * Implements the kit's drawing on a wxDC. Free functions handle filled and framed rectangles,
 * row-by-row gradients, text measuring, wrapping and focus rectangles. WxUiPainter maps the
 * abstract UiPainter calls onto the same device context, converting kit colours, rectangles and
 * font specs to wx types on each call. Text sets the DC's font and colour, while MeasureText
 * passes its font to GetTextExtent and leaves the DC unchanged.
 */
#include "shell/widget_kit/ui_draw.h"

#include <algorithm>
#include <cstdlib>

#include <wx/brush.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/textwrapper.h>

namespace widget_kit {
namespace {

// The spec's face, height and weight over the current font; an empty spec keeps it.
wxFont ToWxFont(const UiFontSpec& spec, const wxFont& current) {
  // A default-constructed spec means "no change", so the current font is returned untouched.
  if (spec == UiFontSpec{}) return current;
  wxFont font = current.IsOk() ? current : *wxNORMAL_FONT;
  if (!spec.face.empty()) font.SetFaceName(wxString::FromUTF8(spec.face));
  // The sign of height is dropped, so a negative height sets the same pixel size as a positive
  // one.
  if (spec.height != 0) font.SetPixelSize(wxSize(0, std::abs(spec.height)));
  font.SetNumericWeight(spec.weight);
  return font;
}

constexpr wchar_t kRightToLeftMark = L'\u200F';

// The wrapped lines joined by line breaks.
class JoinedLines : public wxTextWrapper {
 public:
  wxString text;

 protected:
  // wxTextWrapper calls OnNewLine only between output lines, so text gets no trailing line break.
  void OnOutputLine(const wxString& line) override { text += line; }
  void OnNewLine() override { text += '\n'; }
};

}  // namespace

wxColour ToWx(UiColor color) { return wxColour(color.red, color.green, color.blue); }
wxRect ToWx(const UiRect& rect) { return wxRect(rect.left, rect.top, rect.Width(), rect.Height()); }
// Converts to exclusive right and bottom edges; e.g. x 10, y 20, width 30, height 40 gives {10,
// 20, 40, 60}.
UiRect FromWx(const wxRect& rect) {
  return {rect.GetLeft(), rect.GetTop(), rect.GetLeft() + rect.GetWidth(),
          rect.GetTop() + rect.GetHeight()};
}

void UiFillAndFrame(wxDC& dc, const wxRect& rect, UiColor fill, std::optional<UiColor> frame) {
  dc.SetBrush(wxBrush(ToWx(fill)));
  // No frame means a transparent pen, so only the fill is drawn.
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
  // Without a border the outline uses the fill colour, so the rounded edge doesn't show a
  // different line.
  dc.SetPen(wxPen(ToWx(border.value_or(fill))));
  dc.DrawRoundedRectangle(rect, radius);
}

void UiFillGradient(wxDC& dc, const wxRect& rect, UiColor from, UiColor to) {
  const int height = rect.GetHeight();
  if (height <= 0) return;
  for (int row = 0; row < height; ++row) {
    // Rows take percent row * 100 / height; e.g. a height of 4 gives 0, 25, 50 and 75, so the last
    // row stops short of to.
    dc.SetPen(wxPen(ToWx(UiBlendColor(from, to, row * 100 / height))));
    // GetRight is the last column inclusive, and DrawLine leaves out its end point, so + 1 covers
    // the full width.
    dc.DrawLine(rect.GetLeft(), rect.GetTop() + row, rect.GetRight() + 1, rect.GetTop() + row);
  }
}

void UiFillGradientBand(wxDC& dc, const wxRect& rect, const wxRect& sourceOnScreen,
                        const wxRect& bandOnScreen, UiColor from, UiColor to) {
  if (bandOnScreen.GetHeight() <= 0) return;
  for (int row = 0; row < rect.GetHeight(); ++row) {
    // Each row is coloured by its screen height within the band, so a child window continues its
    // parent's gradient seamlessly.
    const int percent = BandGradientPercent(sourceOnScreen.GetTop() + row, bandOnScreen.GetTop(),
                                            bandOnScreen.GetHeight());
    dc.SetPen(wxPen(ToWx(UiBlendColor(from, to, percent))));
    dc.DrawLine(rect.GetLeft(), rect.GetTop() + row, rect.GetRight() + 1, rect.GetTop() + row);
  }
}

int UiMeasureTextWidth(wxWindow& window, const wxFont* font, int margin, int minimum) {
  wxClientDC dc(&window);
  dc.SetFont(font != nullptr ? *font : window.GetFont());
  // An empty label is measured as "W", so the control still gets the width of one character.
  const wxString text = window.GetLabel().empty() ? wxString("W") : window.GetLabel();
  return std::max(dc.GetTextExtent(text).GetWidth() + 2 * margin, minimum);
}

int UiWrapLabel(wxControl& control, int width) {
  JoinedLines lines;
  // The width is clamped to at least 1, so the wrap never receives a zero or negative width.
  lines.Wrap(&control, control.GetLabel(), std::max(width, 1));
  control.SetLabel(lines.text);
  wxClientDC dc(&control);
  dc.SetFont(control.GetFont());
  return dc.GetMultiLineTextExtent(lines.text).GetHeight();
}

void UiDrawFocusRect(wxDC& dc, const wxRect& rect, int inset, UiColor color) {
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(ToWx(color), 1, wxPENSTYLE_DOT));
  dc.DrawRectangle(wxRect(rect).Deflate(inset));
}

void WxUiPainter::SetPen(UiColor color, int width) {
  dc_.SetPen(wxPen(ToWx(color), width));
  // A transparent brush keeps RectOutline and CircleOutline from filling their interiors.
  dc_.SetBrush(*wxTRANSPARENT_BRUSH);
}

void WxUiPainter::Line(UiPoint from, UiPoint to) { dc_.DrawLine(from.x, from.y, to.x, to.y); }

void WxUiPainter::RectOutline(UiPoint topLeft, UiPoint bottomRight) {
  // bottomRight is treated as exclusive, giving a width of bottomRight.x - topLeft.x.
  dc_.DrawRectangle(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
}

void WxUiPainter::CircleOutline(UiPoint centre, int radius) {
  dc_.DrawCircle(centre.x, centre.y, radius);
}

void WxUiPainter::FillRect(const UiRect& rect, UiColor color) {
  UiFillAndFrame(dc_, ToWx(rect), color, std::nullopt);
}

void WxUiPainter::GradientRect(const UiRect& rect, UiColor left, UiColor right) {
  dc_.GradientFillLinear(ToWx(rect), ToWx(left), ToWx(right), wxEAST);
}

void WxUiPainter::Text(const UiTextRun& run) {
  dc_.SetFont(ToWxFont(run.font, dc_.GetFont()));
  dc_.SetTextForeground(ToWx(run.color));
  dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxRect box = ToWx(run.box);
  wxString text = wxString::FromUTF8(run.text);
  if (run.rightToLeft) text.Prepend(wxUniChar(kRightToLeftMark));
  // Rotated runs return early, so ellipsis and alignment don't apply to them; the 90-degree run
  // starts at the bottom left, the 270-degree run at the top right.
  if (run.angle == 90) return dc_.DrawRotatedText(text, box.GetLeft(), box.GetBottom(), 90);
  if (run.angle == 270) return dc_.DrawRotatedText(text, box.GetRight(), box.GetTop(), 270);
  if (run.ellipsis) text = wxControl::Ellipsize(text, dc_, wxELLIPSIZE_END, box.GetWidth());
  int align = run.centreVertically ? wxALIGN_CENTER_VERTICAL : wxALIGN_TOP;
  if (run.align == UiTextAlign::kCentre) align |= wxALIGN_CENTER_HORIZONTAL;
  if (run.align == UiTextAlign::kRight) align |= wxALIGN_RIGHT;
  dc_.DrawLabel(text, box, align);
}

void WxUiPainter::Image(const UiImage& image, const UiRect& rect) {
  if (image.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  // Skips a buffer holding fewer than width * height * 4 bytes rather than reading past it.
  if (image.rgba.size() < 4 * pixels) return;
  wxImage picture(image.width, image.height, false);
  picture.InitAlpha();
  unsigned char* rgb = picture.GetData();
  unsigned char* alpha = picture.GetAlpha();
  for (std::size_t i = 0; i < pixels; ++i) {
    // wxImage keeps colour and alpha in separate planes, so each RGBA pixel is split between the
    // two.
    rgb[3 * i] = image.rgba[4 * i];
    rgb[3 * i + 1] = image.rgba[4 * i + 1];
    rgb[3 * i + 2] = image.rgba[4 * i + 2];
    alpha[i] = image.rgba[4 * i + 3];
  }
  // Rescales only when the image and the target rectangle differ in size.
  if (image.width != rect.Width() || image.height != rect.Height()) {
    picture.Rescale(rect.Width(), rect.Height(), wxIMAGE_QUALITY_HIGH);
  }
  dc_.DrawBitmap(wxBitmap(picture), rect.left, rect.top, true);
}

UiSize WxUiPainter::MeasureText(std::string_view text, const UiFontSpec& font) {
  const wxFont wxfont = ToWxFont(font, dc_.GetFont());
  wxCoord width = 0;
  wxCoord height = 0;
  dc_.GetTextExtent(wxString::FromUTF8(text.data(), text.size()), &width, &height, nullptr,
                    nullptr, &wxfont);
  return {width, height};
}

}  // namespace widget_kit
