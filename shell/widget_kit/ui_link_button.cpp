/*
 * Paints the link button: a white background, the label ellipsized to the client width,
 * left-aligned and vertically centred, in the accent colour, and a focus rectangle in the same
 * colour.
 */
#include "shell/widget_kit/ui_link_button.h"

#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_theme.h"

namespace widget_kit {
UiLinkButton::UiLinkButton(wxWindow* parent, wxWindowID id) : UiOwnerDrawnButton(parent, id) {
  SetFont(CUiTheme::Instance().RegularFont());
  SetCursor(wxCursor(wxCURSOR_HAND));
}

void UiLinkButton::DrawItem(wxDC& dc, const UiButtonState& state) {
  const wxRect rect(GetClientSize());
  UiFillAndFrame(dc, rect, colors::kWhite, std::nullopt);
  // Disabled takes precedence over pressed.
  const UiColor text = state.disabled ? colors::kDisabledText
                       : state.pressed ? colors::kDarkAccent
                                       : colors::kAccent;
  dc.SetFont(CUiTheme::Instance().RegularFont());
  dc.SetTextForeground(ToWx(text));
  const wxString shown = wxControl::Ellipsize(GetLabel(), dc, wxELLIPSIZE_END, rect.GetWidth());
  dc.DrawLabel(shown, rect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  if (state.focused) UiDrawFocusRect(dc, rect, 1, text);
}

}  // namespace widget_kit
