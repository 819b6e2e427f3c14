// The themes' tool-bar button: an icon (the second one while it has pixels) above a caption
// in the desktop's GUI font, drawn in the brand blues and white.
#pragma once

#include "shell/widget_kit/ui_owner_drawn_button.h"
#include "shell/widget_kit/ui_painter.h"

namespace theme {

class CFunnyToolButton : public widget_kit::UiOwnerDrawnButton {
 public:
  CFunnyToolButton(wxWindow* parent, wxWindowID id, const wxString& caption,
                   widget_kit::UiImage icon);

  // Shown in place of the first icon while it has pixels; an empty one shows the first again.
  void SetSecondIcon(widget_kit::UiImage icon);
  const widget_kit::UiImage& ShownIcon() const;

 protected:
  void DrawItem(wxDC& dc, const widget_kit::UiButtonState& state) override;
  // The shown icon with a margin all round, and the caption below it.
  wxSize DoGetBestClientSize() const override;

 private:
  widget_kit::UiImage icon_;
  widget_kit::UiImage secondIcon_;
};

}  // namespace theme
