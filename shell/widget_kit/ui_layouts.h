// Where the kit's widgets place their parts: the tool strip's items, a tool button's glyph
// and text, the header band's buttons, and the band gradient a button continues.
#pragma once

#include <vector>

#include "shell/widget_kit/ui_metrics.h"

namespace widget_kit {

struct UiRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const UiRect&) const = default;
};

// One item of a tool strip: a button of a measured width, a separator, or the marker after
// which items go to the right end.
struct StripItem {
  enum class Kind { kButton, kSeparator, kRightGroup } kind = Kind::kButton;
  int width = 0;  // measured width of a button
};

struct StripPlacement {
  int x = 0;  // left edge of each item (separators and buttons; the marker gets 0)
  int width = 0;
};

struct StripLayout {
  int y = 0;
  int height = 0;
  std::vector<StripPlacement> items;  // one per input item
};

StripLayout LayoutToolStrip(const std::vector<StripItem>& items, UiRect client,
                            const UiMetrics& metrics);

// A tool button's width for a text of the given width.
int ToolButtonWidth(int textWidth, bool hasText, bool hasGlyph, const UiMetrics& metrics);

// A tool button's glyph and text positions inside its rectangle.
struct ToolButtonContent {
  int glyphX = 0;
  int glyphY = 0;
  int glyphSize = 0;  // 0 without a glyph
  int textLeft = 0;
  int textRight = 0;
};
ToolButtonContent LayoutToolButton(UiRect button, int textWidth, bool hasText, bool hasGlyph,
                                   const UiMetrics& metrics);

// The header band's buttons; an empty rectangle for a hidden back button. Nothing is placed
// in a band under 10 pixels wide.
struct HeaderBandLayout {
  UiRect back;
  UiRect settings;
  int titleLeft = 0;
  int titleRight = 0;
};
HeaderBandLayout LayoutHeaderBand(UiRect client, int backWidth, bool backVisible,
                                  int settingsWidth, const UiMetrics& metrics);

// The percentage of the band gradient at a row of a widget painted over the band: row is
// the widget's screen row, bandTop and bandHeight the band's; -1 when the band has no height.
int BandGradientPercent(int row, int bandTop, int bandHeight);

}  // namespace widget_kit
