/*
 * Paints the page's header band as a vertical accent gradient with a bottom line and an ellipsized
 * title. The band owns a back tool button and a settings tool button, whose texts are bound in its
 * own registry. LayoutButtons and OnPaint both call LayoutHeaderBand with the same inputs, so the
 * title's space always falls between the buttons. Resizing, relocalizing and showing or hiding the
 * back button all lay out again.
 */
#include "shell/widget_kit/ui_header_band.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>

#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_glyphs.h"
#include "shell/widget_kit/ui_layouts.h"
#include "shell/widget_kit/ui_theme.h"
#include "shell/widget_kit/ui_tool_button.h"

namespace widget_kit {

CUiHeaderBand::CUiHeaderBand(wxWindow* parent, wxWindowID id, wxWindowID backId,
                             wxWindowID settingsId)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxCLIP_CHILDREN | wxTAB_TRAVERSAL) {
  // wxAutoBufferedPaintDC in OnPaint needs the paint background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  back_ = new CUiToolButton(this, backId, kBackGlyph, colors::kWhite);
  settings_ = new CUiToolButton(this, settingsId, kSettingsGlyph, colors::kWhite);
  back_->SetOnBand(true);
  settings_->SetOnBand(true);
  texts_.Bind(back_, L"XMC_BACK_TO_START");
  texts_.Bind(settings_, L"XMC_SETTINGS_BTN");
  Bind(wxEVT_PAINT, &CUiHeaderBand::OnPaint, this);
  // The gradient and the layout both depend on the size, so both are redone; Skip lets the default
  // size handling run too.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    LayoutButtons();
    Refresh();
    event.Skip();
  });
}

void CUiHeaderBand::SetTitleKey(const std::wstring& key) {
  if (key == titleKey_) return;
  titleKey_ = key;
  Refresh();
}

void CUiHeaderBand::ShowBackButton(bool show) {
  back_->Show(show);
  LayoutButtons();
}

void CUiHeaderBand::Relocalize() {
  texts_.Relocalize();
  LayoutButtons();
  Refresh();
}

void CUiHeaderBand::LayoutButtons() {
  const HeaderBandLayout layout =
      LayoutHeaderBand(FromWx(wxRect(GetClientSize())), back_->MeasureWidth(), back_->IsShown(),
                       settings_->MeasureWidth(), CUiTheme::Instance().Metrics());
  // A hidden back button keeps its old size.
  if (back_->IsShown()) back_->SetSize(ToWx(layout.back));
  settings_->SetSize(ToWx(layout.settings));
}

void CUiHeaderBand::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxRect client(GetClientSize());
  UiFillGradient(dc, client, colors::kAccent, colors::kDarkAccent);
  dc.SetPen(wxPen(ToWx(colors::kHeaderLine)));
  dc.DrawLine(0, client.GetBottom(), client.GetWidth(), client.GetBottom());
  if (titleKey_.empty()) return;
  // Recomputed with the same inputs as LayoutButtons, so the title's bounds match the buttons'
  // positions.
  const HeaderBandLayout layout =
      LayoutHeaderBand(FromWx(client), back_->MeasureWidth(), back_->IsShown(),
                       settings_->MeasureWidth(), CUiTheme::Instance().Metrics());
  dc.SetFont(CUiTheme::Instance().TitleFont());
  dc.SetTextForeground(*wxWHITE);
  const int width = layout.titleRight - layout.titleLeft;
  if (width <= 0) return;
  const wxString title = wxControl::Ellipsize(texts_.Text(titleKey_), dc, wxELLIPSIZE_END, width);
  // One pixel is taken off the height, so the title is centred above the bottom line.
  dc.DrawLabel(title, wxRect(layout.titleLeft, 0, width, client.GetHeight() - 1),
               wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

}  // namespace widget_kit
