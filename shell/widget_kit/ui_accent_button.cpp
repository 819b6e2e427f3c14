/*
 * Draws a push button in one of two looks, chosen at construction: the accent look with a coloured
 * face and semibold white text, or the plain look with a grey face and regular text. The label
 * comes from the text registry. MeasureWidth picks its font the same way DrawItem does, so the
 * measured width and the drawn width agree.
 */
#include "shell/widget_kit/ui_accent_button.h"

#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_text_registry.h"
#include "shell/widget_kit/ui_theme.h"

namespace widget_kit {

CUiAccentButton::CUiAccentButton(wxWindow* parent, wxWindowID id, const std::wstring& textKey,
                                 UiTextRegistry& registry, bool accent)
    : UiOwnerDrawnButton(parent, id), accent_(accent) {
  SetFont(CUiTheme::Instance().RegularFont());
  registry.Bind(this, textKey);
}

int CUiAccentButton::MeasureWidth(int minimum) {
  const CUiTheme& theme = CUiTheme::Instance();
  return UiMeasureTextWidth(*this, accent_ ? &theme.SemiboldFont() : &theme.RegularFont(), 18,
                            minimum);
}

void CUiAccentButton::DrawItem(wxDC& dc, const UiButtonState& state) {
  const CUiTheme& theme = CUiTheme::Instance();
  const wxRect rect(GetClientSize());
  UiColor face, border, text;
  if (accent_) {
    // Disabled takes precedence over pressed, and pressed over hovered; the plain look ignores
    // hovering.
    face = state.disabled  ? colors::kDisabledAccent
           : state.pressed ? colors::kDarkAccent
           : state.hovered ? colors::kHoveredAccent
                           : colors::kAccent;
    border = state.disabled ? colors::kDisabledAccent : colors::kDarkAccent;
    text = colors::kWhite;
    dc.SetFont(theme.SemiboldFont());
  } else {
    face = state.pressed ? colors::kPressedFace : colors::kButtonFace;
    border = colors::kSecondaryBorder;
    text = state.disabled ? colors::kDisabledText : colors::kText;
    dc.SetFont(theme.RegularFont());
  }
  UiFillAndFrame(dc, rect, face, border);
  dc.SetTextForeground(ToWx(text));
  // Leaves about 4 pixels on each side before the label is shortened with an ellipsis.
  const wxString shown = wxControl::Ellipsize(GetLabel(), dc, wxELLIPSIZE_END, rect.GetWidth() - 8);
  dc.DrawLabel(shown, rect, wxALIGN_CENTER);
  // Drawn 3 pixels inside the edge, in the text colour.
  if (state.focused) UiDrawFocusRect(dc, rect, 3, text);
}

}  // namespace widget_kit
