// A focusable button that paints itself: hover, press and keyboard handling shared by the
// kit's buttons; a click or Space or Enter sends the button event to the parent.
#pragma once

#include <wx/control.h>
#include <wx/dc.h>

namespace widget_kit {

struct UiButtonState {
  bool pressed = false;
  bool disabled = false;
  bool focused = false;
  bool hovered = false;
};

class UiOwnerDrawnButton : public wxControl {
 public:
  UiOwnerDrawnButton(wxWindow* parent, wxWindowID id);

  bool AcceptsFocus() const override { return IsEnabled(); }
  bool IsHovered() const { return hovered_; }
  // Sends the button's command event, as a click does.
  void Click();

 protected:
  virtual void DrawItem(wxDC& dc, const UiButtonState& state) = 0;
  wxSize DoGetBestClientSize() const override { return wxSize(10, 10); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);

  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace widget_kit
