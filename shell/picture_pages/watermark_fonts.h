// The watermark's logical font and the toolkit's font: one from the other.
#pragma once

#include <cstdint>

#include <wx/font.h>

#include "services/watermark_settings.h"

// The font a logical font names, at its size; the toolkit's default face when it has none.
wxFont FontFromLogical(const LogicalFont& logical);
// `base` with the face, height (pixels at 96 per inch), weight and style of the toolkit's font.
LogicalFont LogicalFromFont(const wxFont& font, LogicalFont base);
// The toolkit font's size in tenths of a point.
std::int32_t TenthsOfPoint(const wxFont& font);
