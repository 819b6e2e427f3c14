/*
 * Base button that paints through the derived DrawItem with a snapshot of its press, enabled,
 * focus and hover state. Mouse events track hover and press, and Click turns a left release after
 * a press, or Space or Enter, into a wxEVT_BUTTON command event.
 */
#include "shell/widget_kit/ui_owner_drawn_button.h"

#include <wx/dcbuffer.h>

namespace widget_kit {

UiOwnerDrawnButton::UiOwnerDrawnButton(wxWindow* parent, wxWindowID id)
    : wxControl(parent, id, wxDefaultPosition, wxSize(10, 10), wxBORDER_NONE | wxWANTS_CHARS) {
  // wxAutoBufferedPaintDC in OnPaint needs the paint background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &UiOwnerDrawnButton::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &UiOwnerDrawnButton::OnMouse, this);
  Bind(wxEVT_MOTION, &UiOwnerDrawnButton::OnMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, &UiOwnerDrawnButton::OnMouse, this);
  Bind(wxEVT_LEFT_DOWN, &UiOwnerDrawnButton::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &UiOwnerDrawnButton::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &UiOwnerDrawnButton::OnKey, this);
  // Focus changes only repaint; Skip keeps the default focus handling.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) { Refresh(); event.Skip(); });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) { Refresh(); event.Skip(); });
}

void UiOwnerDrawnButton::Click() {
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

void UiOwnerDrawnButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  UiButtonState state;
  state.pressed = pressed_;
  state.disabled = !IsEnabled();
  state.focused = HasFocus();
  state.hovered = hovered_;
  DrawItem(dc, state);
}

void UiOwnerDrawnButton::OnMouse(wxMouseEvent& event) {
  const bool wasHovered = hovered_;
  const wxEventType type = event.GetEventType();
  // Leaving also drops the press, so a release outside the button does not click.
  if (type == wxEVT_LEAVE_WINDOW) {
    hovered_ = false;
    pressed_ = false;
  } else {
    hovered_ = true;
  }
  // A disabled button never becomes pressed.
  if (type == wxEVT_LEFT_DOWN && IsEnabled()) {
    pressed_ = true;
    SetFocus();
  } else if (type == wxEVT_LEFT_UP && pressed_) {
    pressed_ = false;
    Refresh();
    Click();
    return;
  }
  // Motion alone does not repaint; only a hover change or a press does.
  if (wasHovered != hovered_ || type == wxEVT_LEFT_DOWN) Refresh();
  event.Skip();
}

void UiOwnerDrawnButton::OnKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // On a disabled button these keys fall through to Skip.
  if (IsEnabled() && (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
    Click();
    return;
  }
  // wxWANTS_CHARS delivers Tab to the control, so focus is moved here, backward with Shift.
  if (key == WXK_TAB) {
    Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                               : wxNavigationKeyEvent::IsForward);
    return;
  }
  event.Skip();
}

}  // namespace widget_kit
