// The kit's 16 vector glyphs, drawn on a 24 x 24 design grid scaled to any size.
#pragma once

#include "shell/widget_kit/ui_painter.h"

namespace widget_kit {

inline constexpr int kGlyphCount = 16;
inline constexpr int kBackGlyph = 15;
inline constexpr int kSettingsGlyph = 8;
inline constexpr int kNoticeGlyph = 13;

// Draws glyph 1..16 with its top left at origin, size pixels square, in colour; any other
// number draws nothing.
void UiDrawGlyph(UiPainter& painter, int glyph, UiPoint origin, int size, UiColor color);

}  // namespace widget_kit
