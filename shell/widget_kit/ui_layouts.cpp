/*
 * Computes pixel positions for the kit's widget parts: tool strip items laid out left to right
 * with a group pushed to the right end after a marker, a tool button's glyph and text, the header
 * band's back and settings buttons with the title span between them, and a row's place in the band
 * gradient. Each function is pure and takes its sizes from UiMetrics and the constants below.
 */
#include "shell/widget_kit/ui_layouts.h"

#include <algorithm>

namespace widget_kit {
namespace {

constexpr int kStripMargin = 12;
constexpr int kItemGap = 8;
constexpr int kSeparatorWidth = 9;
constexpr int kGlyphTextGap = 7;

// Separators take a fixed width whatever their stored width; buttons use their measured width.
int ItemWidth(const StripItem& item) {
  return item.kind == StripItem::Kind::kSeparator ? kSeparatorWidth : item.width;
}

}  // namespace

StripLayout LayoutToolStrip(const std::vector<StripItem>& items, UiRect client,
                            const UiMetrics& metrics) {
  StripLayout layout;
  layout.height = metrics.ControlHeight() + 6;
  // Centres the strip in the client's height; unlike the header band, client.top is not added.
  layout.y = (client.Height() - metrics.ControlHeight() - 6) / 2;
  // One placement per input item; a marker's placement stays {0, 0}.
  layout.items.resize(items.size());
  // Only the first marker splits the widths, but every marker met in the loop moves x to
  // rightStart.
  const auto marker = std::find_if(items.begin(), items.end(), [](const StripItem& item) {
    return item.kind == StripItem::Kind::kRightGroup;
  });
  // Each non-marker item counts its width plus one gap, so the sum includes a trailing gap.
  const auto total = [](auto first, auto last) {
    int sum = 0;
    for (; first != last; ++first) {
      if (first->kind != StripItem::Kind::kRightGroup) sum += ItemWidth(*first) + kItemGap;
    }
    return sum;
  };
  const int leftTotal = total(items.begin(), marker);
  // Ends the right group at the margin, but never lets it overlap the left group; e.g. client
  // 0..400, a left button of 50 (total 58) and a right button of 60 (total 68): max(400 - 68 - 12,
  // 12 + 58) = 320.
  const int rightStart =
      marker == items.end()
          ? 0
          : std::max(client.right - total(marker + 1, items.end()) - kStripMargin,
                     client.left + kStripMargin + leftTotal);
  int x = client.left + kStripMargin;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == StripItem::Kind::kRightGroup) {
      x = rightStart;
      continue;
    }
    layout.items[i] = {x, ItemWidth(items[i])};
    x += ItemWidth(items[i]) + kItemGap;
  }
  return layout;
}

int ToolButtonWidth(int textWidth, bool hasText, bool hasGlyph, const UiMetrics& metrics) {
  // A glyph-only button is ButtonHeight wide.
  if (!hasText) return metrics.ButtonHeight();
  // At 96 dpi, with a 40-pixel text and a glyph: 40 + 24 + 17 + 7 = 88.
  return textWidth + 24 + (hasGlyph ? metrics.LineHeight() + kGlyphTextGap : 0);
}

ToolButtonContent LayoutToolButton(UiRect button, int textWidth, bool hasText, bool hasGlyph,
                                   const UiMetrics& metrics) {
  ToolButtonContent content;
  const int glyph = hasGlyph ? metrics.LineHeight() : 0;
  const int shownText = hasText ? textWidth : 0;
  const int gap = hasGlyph && hasText ? kGlyphTextGap : 0;
  // Centres the glyph, gap and text as one block, but keeps it at least 6 pixels from the left
  // edge when it is too wide.
  int x = std::max(button.left + (button.Width() - shownText - gap - glyph) / 2, button.left + 6);
  content.glyphSize = glyph;
  if (hasGlyph) {
    content.glyphX = x;
    content.glyphY = button.top + (button.Height() - glyph) / 2;
    x += hasText ? glyph + kGlyphTextGap : glyph;
  }
  content.textLeft = x;
  // The text always runs to 4 pixels before the right edge, wherever it starts.
  content.textRight = button.right - 4;
  return content;
}

HeaderBandLayout LayoutHeaderBand(UiRect client, int backWidth, bool backVisible,
                                  int settingsWidth, const UiMetrics& metrics) {
  HeaderBandLayout layout;
  // A narrow band gets the all-zero default layout.
  if (client.Width() < 10) return layout;
  const int height = metrics.ControlHeight() + 6;
  const int y = (client.Height() - metrics.ControlHeight() - 7) / 2 + client.top;
  if (backVisible) {
    layout.back = {client.left + kStripMargin, y, client.left + kStripMargin + backWidth,
                   y + height};
  }
  layout.settings = {client.right - settingsWidth - kStripMargin, y, client.right - kStripMargin,
                     y + height};
  // The title starts 14 pixels past the back button, or at the margin without it.
  layout.titleLeft = backVisible ? layout.back.right + 14 : client.left + kStripMargin;
  layout.titleRight = client.right - kStripMargin;
  return layout;
}

int BandGradientPercent(int row, int bandTop, int bandHeight) {
  if (bandHeight <= 0) return -1;
  // Rows above the band give 0 and rows below give 100; e.g. row 30, top 10, height 40: 20 * 100 /
  // 40 = 50.
  const int t = std::clamp(row - bandTop, 0, bandHeight);
  return t * 100 / bandHeight;
}

}  // namespace widget_kit
