// The kit's push button: the accent (primary) look or the plain secondary look.
#pragma once

#include <string>

#include "shell/widget_kit/ui_owner_drawn_button.h"

namespace widget_kit {

class UiTextRegistry;

class CUiAccentButton : public UiOwnerDrawnButton {
 public:
  // Text from key, bound in registry.
  CUiAccentButton(wxWindow* parent, wxWindowID id, const std::wstring& textKey,
                  UiTextRegistry& registry, bool accent);

  // The text's width in the button's font with a margin of 18, at least minimum.
  int MeasureWidth(int minimum);
  bool IsAccent() const { return accent_; }

 protected:
  void DrawItem(wxDC& dc, const UiButtonState& state) override;

 private:
  bool accent_;
};

}  // namespace widget_kit
