/*
 * An owner-drawn tool button with an optional glyph and label. It measures its width and places
 * its glyph and text through ToolButtonWidth and LayoutToolButton, using the regular font and the
 * theme's metrics. It can show a tooltip from a language key. Normally it paints a plain face with
 * a border; when onBand_ is set it paints its slice of the parent band's gradient, so the button
 * blends into the band.
 */
#include "shell/widget_kit/ui_tool_button.h"

#include <wx/dcclient.h>

#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_glyphs.h"
#include "shell/widget_kit/ui_layouts.h"
#include "shell/widget_kit/ui_text_registry.h"
#include "shell/widget_kit/ui_theme.h"

namespace widget_kit {
namespace {

constexpr int kPressedLift = 18;
constexpr int kHoveredLift = 12;
constexpr int kBandFramePercent = 35;

}  // namespace

CUiToolButton::CUiToolButton(wxWindow* parent, wxWindowID id, int glyph, UiColor glyphColor)
    : UiOwnerDrawnButton(parent, id), glyph_(glyph), glyphColor_(glyphColor) {
  SetFont(CUiTheme::Instance().RegularFont());
}

int CUiToolButton::MeasureWidth() const {
  const CUiTheme& theme = CUiTheme::Instance();
  // wxClientDC needs a non-const window; only measuring happens here.
  wxClientDC dc(const_cast<CUiToolButton*>(this));
  dc.SetFont(theme.RegularFont());
  const int textWidth = GetLabel().empty() ? 0 : dc.GetTextExtent(GetLabel()).GetWidth();
  return ToolButtonWidth(textWidth, !GetLabel().empty(), glyph_ != 0, theme.Metrics());
}

void CUiToolButton::SetTooltipKey(std::wstring key) {
  tooltipKey_ = std::move(key);
  // An empty key removes the tooltip. Otherwise the text is looked up once, at this call.
  if (tooltipKey_.empty()) {
    UnsetToolTip();
  } else {
    SetToolTip(UiText(tooltipKey_));
  }
}

void CUiToolButton::DrawBandFace(wxDC& dc, const wxRect& rect, const UiButtonState& state) {
  wxWindow* band = GetParent();
  // The gradient is worked out in screen coordinates over the whole parent, so the button's fill
  // continues the band behind it.
  const wxRect bandOnScreen(band->ClientToScreen(wxPoint(0, 0)), band->GetClientSize());
  const wxRect buttonOnScreen(ClientToScreen(wxPoint(0, 0)), rect.GetSize());
  UiFillGradientBand(dc, rect, buttonOnScreen, bandOnScreen, colors::kAccent, colors::kDarkAccent);
  // The band's colour at the button's vertical centre is the base for the hover and press tints
  // and for the frame.
  const int middle = BandGradientPercent(buttonOnScreen.GetTop() + rect.GetHeight() / 2,
                                         bandOnScreen.GetTop(), bandOnScreen.GetHeight());
  const UiColor bandColor = UiBlendColor(colors::kAccent, colors::kDarkAccent, middle);
  // Pressed lightens 18 percent toward white and hovered 12; the frame is 35 percent lighter than
  // the band.
  const int lift = state.pressed ? kPressedLift : state.hovered ? kHoveredLift : 0;
  if (lift > 0) UiFillAndFrame(dc, rect, UiBlendColor(bandColor, colors::kWhite, lift), std::nullopt);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(ToWx(UiBlendColor(bandColor, colors::kWhite, kBandFramePercent))));
  dc.DrawRectangle(rect);
}

void CUiToolButton::DrawItem(wxDC& dc, const UiButtonState& state) {
  const CUiTheme& theme = CUiTheme::Instance();
  const wxRect rect(GetClientSize());
  UiColor text = state.disabled ? colors::kDisabledText : colors::kText;
  UiColor glyphColor = state.disabled ? colors::kDisabledText : glyphColor_;
  if (onBand_) {
    DrawBandFace(dc, rect, state);
    // On the band, text is white and a disabled button uses the band's own disabled colour for
    // text and glyph.
    text = state.disabled ? colors::kDisabledOnBand : colors::kWhite;
    if (state.disabled) glyphColor = colors::kDisabledOnBand;
  } else {
    const UiColor face = state.pressed   ? colors::kPressedFace
                         : state.hovered ? colors::kHoveredToolFace
                                         : colors::kButtonFace;
    UiFillAndFrame(dc, rect, face, colors::kToolBorder);
  }
  dc.SetFont(theme.RegularFont());
  const wxString label = GetLabel();
  // The text is measured in the same font it is drawn with, so the layout matches what is painted.
  const int textWidth = label.empty() ? 0 : dc.GetTextExtent(label).GetWidth();
  const ToolButtonContent content =
      LayoutToolButton(FromWx(rect), textWidth, !label.empty(), glyph_ != 0, theme.Metrics());
  if (content.glyphSize > 0) {
    WxUiPainter painter(dc);
    UiDrawGlyph(painter, glyph_, {content.glyphX, content.glyphY}, content.glyphSize, glyphColor);
  }
  if (!label.empty()) {
    dc.SetTextForeground(ToWx(text));
    const wxRect textRect(content.textLeft, 0, content.textRight - content.textLeft,
                          rect.GetHeight());
    dc.DrawLabel(label, textRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  }
  if (state.focused) UiDrawFocusRect(dc, rect, 2, text);
}

}  // namespace widget_kit
