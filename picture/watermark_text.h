// The text watermark: measuring its block and drawing it at one of seven positions.
#pragma once

#include <cstdint>
#include <string>

#include "imagekit/image.h"
#include "services/watermark_settings.h"

struct WatermarkTextSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Size of the text block in `font` as stored (not scaled): the width of its longest line
// (lines end at CR; the first of equal length counts) and (lines + 2) x the line height.
// A null or empty text, or one whose font cannot be opened, measures (0, 0).
WatermarkTextSize MeasureWatermarkText(const wchar_t* text, const LogicalFont& font);

// Draws the watermark's text at its position and offsets; the font height is scaled by
// scaleY when that is below 1.
void DrawTextWatermark(CxImage& image, const WatermarkSettings& watermark, double scaleY);
