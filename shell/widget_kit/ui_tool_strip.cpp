/*
 * Lays out the strip's buttons, separators and right-group marker, and paints the separators and
 * the bottom rule. Resizing calls LayoutItems, which measures every item, asks LayoutToolStrip for
 * positions inside the client rectangle, and moves each button. OnPaint repeats the same layout to
 * find the separators, so button positions and separator lines agree. The text registry holds the
 * buttons' text keys for as long as the strip lives.
 */
#include "shell/widget_kit/ui_tool_strip.h"

#include <wx/dcbuffer.h>

#include "shell/widget_kit/ui_draw.h"
#include "shell/widget_kit/ui_layouts.h"
#include "shell/widget_kit/ui_theme.h"
#include "shell/widget_kit/ui_tool_button.h"

namespace widget_kit {

CUiToolStrip::CUiToolStrip(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxCLIP_CHILDREN | wxTAB_TRAVERSAL) {
  // Painting covers the whole client area, so the toolkit need not erase it first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CUiToolStrip::OnPaint, this);
  // Skip lets the base window's own size handling run as well.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) { LayoutItems(); event.Skip(); });
}

CUiToolStrip::~CUiToolStrip() {
  texts_.Clear();
  // Only the raw pointers are dropped here; the buttons themselves belong to the strip as its
  // child windows.
  items_.clear();  // the buttons are child windows: destroyed with the strip
}

CUiToolButton* CUiToolStrip::AddButton(wxWindowID id, int glyph, const std::wstring& textKey,
                                       UiColor glyphColor, const std::wstring& tooltipKey) {
  auto* button = new CUiToolButton(this, id, glyph, glyphColor);
  if (!textKey.empty()) texts_.Bind(button, textKey);
  if (!tooltipKey.empty()) button->SetTooltipKey(tooltipKey);
  // Each entry carries exactly one role: a button has both flags false, and the marker entries
  // have a null button.
  items_.push_back({button, false, false});
  return button;
}

void CUiToolStrip::AddSeparator() { items_.push_back({nullptr, true, false}); }
void CUiToolStrip::AddRightGroup() { items_.push_back({nullptr, false, true}); }

namespace {

// Builds one measured entry per item, in the same order, so the layout's results can be indexed by
// the item's position.
std::vector<StripItem> MeasureItems(const auto& items) {
  std::vector<StripItem> measured;
  for (const auto& item : items) {
    if (item.rightGroup) {
      measured.push_back({StripItem::Kind::kRightGroup, 0});
    } else if (item.separator) {
      measured.push_back({StripItem::Kind::kSeparator, 0});
    } else {
      measured.push_back({StripItem::Kind::kButton, item.button->MeasureWidth()});
    }
  }
  return measured;
}

}  // namespace

void CUiToolStrip::LayoutItems() {
  const StripLayout layout = LayoutToolStrip(MeasureItems(items_), FromWx(wxRect(GetClientSize())),
                                             CUiTheme::Instance().Metrics());
  // The layout's entry i describes items_[i]; separator and right-group entries have no window to
  // move.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].button == nullptr) continue;
    items_[i].button->SetSize(layout.items[i].x, layout.y, layout.items[i].width, layout.height);
  }
  Refresh();
}

void CUiToolStrip::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  UiFillAndFrame(dc, wxRect(size), colors::kWhite, std::nullopt);
  // Computed again rather than stored, so a paint that arrives before any size event still finds
  // the separators.
  const StripLayout layout = LayoutToolStrip(MeasureItems(items_), FromWx(wxRect(size)),
                                             CUiTheme::Instance().Metrics());
  dc.SetPen(wxPen(ToWx(colors::kSeparator)));
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].separator) continue;
    // Each separator line is drawn 4 pixels right of its slot's left edge and inset 3 pixels from
    // the top and the bottom of the button row.
    const int x = layout.items[i].x + 4;
    dc.DrawLine(x, layout.y + 3, x, layout.y + layout.height - 3);
  }
  // The bottom rule lies on the last pixel row across the full width, in the separator colour
  // still held by the pen.
  dc.DrawLine(0, size.GetHeight() - 1, size.GetWidth(), size.GetHeight() - 1);
}

}  // namespace widget_kit
