// Drawing and measuring text on a picture with FreeType fonts found through fontconfig.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imagekit/image.h"
#include "imagekit/ops/text_font.h"

namespace imagekit {

// Extent of one line: the sum of its characters' advances, and the font's line height
// (ascent plus descent). An empty line measures (0, 0); nullopt when no font can be opened.
std::optional<TextExtent> MeasureTextLine(const TextFont& font, const std::wstring& line);

// Draws the text block with `x` as the anchor of its alignment (left edge, centre or right
// edge) and `y` as its lower edge, counted from the top. With `setAlpha` and an alpha
// plane, drawn pixels become opaque as far as they are covered. False with the last error
// set for an empty picture or when no font can be opened; the picture is then unchanged.
bool DrawStringEx(CxImage& image, std::int32_t x, std::int32_t y, const TextInfo& info, bool setAlpha = true);

}  // namespace imagekit
