// A text link that acts as a button: hand cursor, grey when disabled, darker while pressed.
#pragma once

#include "shell/widget_kit/ui_owner_drawn_button.h"

namespace widget_kit {

class UiLinkButton : public UiOwnerDrawnButton {
 public:
  UiLinkButton(wxWindow* parent, wxWindowID id);

 protected:
  void DrawItem(wxDC& dc, const UiButtonState& state) override;
};

}  // namespace widget_kit
