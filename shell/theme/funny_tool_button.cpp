/*
 * A button that takes its icon choice, size and face painting from the toolkit-free look
 * functions. DoGetBestClientSize measures the shown icon and the caption in the window's font.
 * DrawItem fills a FunnyToolButtonFace from the button state and hands it to FunnyToolButtonPaint.
 * Setting a second icon invalidates the cached best size, because the shown icon, and so the size,
 * can change.
 */
#include "shell/theme/funny_tool_button.h"

#include <algorithm>
#include <utility>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "shell/theme/funny_tool_button_look.h"
#include "shell/widget_kit/ui_draw.h"

namespace theme {
namespace {

// Room around the icon inside the button, on each side.
constexpr int kIconMargin = 3;

}  // namespace

CFunnyToolButton::CFunnyToolButton(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   widget_kit::UiImage icon)
    : UiOwnerDrawnButton(parent, id), icon_(std::move(icon)) {
  SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  SetLabel(caption);
  // The best size depends on the font and label set just above, so those calls must come first.
  SetInitialSize();
}

void CFunnyToolButton::SetSecondIcon(widget_kit::UiImage icon) {
  secondIcon_ = std::move(icon);
  InvalidateBestSize();
  Refresh();
}

const widget_kit::UiImage& CFunnyToolButton::ShownIcon() const {
  return FunnyToolButtonIcon(icon_, secondIcon_);
}

wxSize CFunnyToolButton::DoGetBestClientSize() const {
  const widget_kit::UiImage& icon = ShownIcon();
  // Negative icon sizes count as 0; a 16 × 16 icon gives a 22 × 22 content box.
  const widget_kit::UiSize content{std::max(icon.width, 0) + 2 * kIconMargin,
                                   std::max(icon.height, 0) + 2 * kIconMargin};
  widget_kit::UiSize caption;
  if (!GetLabel().empty()) {
    // wxClientDC needs a non-const window; the DC is used only for measuring.
    wxClientDC dc(const_cast<CFunnyToolButton*>(this));
    dc.SetFont(GetFont());
    caption = widget_kit::WxUiPainter(dc).MeasureText(GetLabel().utf8_string(), {});
  }
  const widget_kit::UiSize size = FunnyToolButtonSize(content, caption);
  return wxSize(size.width, size.height);
}

void CFunnyToolButton::DrawItem(wxDC& dc, const widget_kit::UiButtonState& state) {
  dc.SetFont(GetFont());
  widget_kit::WxUiPainter painter(dc);
  FunnyToolButtonFace face;
  face.rect = widget_kit::FromWx(wxRect(GetClientSize()));
  face.caption = GetLabel().utf8_string();
  // Points at icon_ or secondIcon_, which outlive the paint call.
  face.icon = &ShownIcon();
  face.hot = state.hovered;
  face.pushed = state.pressed;
  face.enabled = !state.disabled;
  FunnyToolButtonPaint(painter, face);
}

}  // namespace theme
