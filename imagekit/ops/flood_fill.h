// Flood fill: recolours the area of like colour around a pixel.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace imagekit {

// Fills the 4-connected area around (x, y), counted from the top-left corner, of pixels
// whose red, green and blue each lie within `tolerance` of the start pixel's, with `colour`
// laid on at `opacity` (255 replaces). The alpha plane stays. False with the last error set
// for an empty picture or a start outside it.
bool FloodFill(CxImage& image, std::uint32_t x, std::uint32_t y, RgbQuad colour, std::uint8_t tolerance = 0,
               std::uint8_t opacity = 255);

}  // namespace imagekit
