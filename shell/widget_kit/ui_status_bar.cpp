/*
 * An owner-drawn status bar. The setters store the count, detail and hint and repaint only when a
 * value changes. Each paint fills the background, draws a top line, looks up the label key's text,
 * asks LayoutStatusBar where each text fits and draws them cut to their space. A left-button
 * release anywhere on the bar is re-sent as a wxEVT_BUTTON event with the bar's id, so a parent
 * handles a click as it would a button's.
 */
#include "shell/widget_kit/ui_status_bar.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>

#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_glyphs.h"
#include "shell/widget_kit/ui_status_text.h"
#include "shell/widget_kit/ui_text_registry.h"
#include "shell/widget_kit/ui_theme.h"

namespace widget_kit {

CUiStatusBar::CUiStatusBar(wxWindow* parent, wxWindowID id, std::wstring labelKey)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      labelKey_(std::move(labelKey)) {
  // With wxBG_STYLE_PAINT the background is not erased separately; OnPaint covers the whole client
  // area through the buffered DC.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CUiStatusBar::OnPaint, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
  });
}

void CUiStatusBar::SetCount(std::int32_t count) {
  if (count == count_) return;
  count_ = count;
  Refresh();
}

void CUiStatusBar::SetDetail(const std::wstring& detail) {
  if (detail == detail_) return;
  detail_ = detail;
  Refresh();
}

void CUiStatusBar::SetHint(const std::wstring& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Refresh();
}

void CUiStatusBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const CUiTheme& theme = CUiTheme::Instance();
  const wxRect client(GetClientSize());
  UiFillAndFrame(dc, client, colors::kStatusBackground, std::nullopt);
  dc.SetPen(wxPen(ToWx(colors::kStatusTopLine)));
  dc.DrawLine(0, 0, client.GetWidth(), 0);
  // Measuring changes the DC's font; drawText sets its own font before each draw, so this does not
  // matter.
  const auto width = [&dc, &theme](const std::wstring& text, int font) {
    dc.SetFont(theme.Font(font));
    return dc.GetTextExtent(text).GetWidth();
  };
  // No key gives an empty label, and StatusLabelText then shows the count alone.
  const std::wstring label = labelKey_.empty() ? std::wstring() : UiText(labelKey_);
  const StatusBarLayout layout =
      LayoutStatusBar(label, count_, detail_, hint_, FromWx(client), theme.Metrics(), width);
  const auto drawText = [&](const std::wstring& text, int font, UiColor color, int left, int right) {
    dc.SetFont(theme.Font(font));
    dc.SetTextForeground(ToWx(color));
    // Cuts the text with an ellipsis at the end to fit between left and right.
    const wxString shown = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, right - left);
    dc.DrawLabel(shown, wxRect(left, 0, right - left, client.GetHeight()),
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
  };
  drawText(layout.label, kSemiboldFont, colors::kStatusLabel, layout.labelX, client.GetRight());
  if (!layout.detail.empty()) {
    drawText(layout.detail, kRegularFont, colors::kStatusDetail, layout.detailX, client.GetRight());
  }
  // The hint and its glyph are drawn only when the layout found room; the glyph is centred
  // vertically.
  if (!layout.hintShown) return;
  WxUiPainter painter(dc);
  UiDrawGlyph(painter, kNoticeGlyph,
              {layout.hintGlyphX, (client.GetHeight() - layout.hintGlyphSize) / 2},
              layout.hintGlyphSize, colors::kHintGlyph);
  drawText(hint_, kRegularFont, colors::kStatusDetail, layout.hintTextLeft, layout.hintTextRight);
}

}  // namespace widget_kit
