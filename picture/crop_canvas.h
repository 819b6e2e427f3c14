// The two ways a resized picture meets its box: a centre crop of the covering size, or a
// canvas of a fixed size with the picture centred on it.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace picture {

// Crops the centre of a picture that was resized to newWidth x newHeight so as to cover a
// boxWidth x boxHeight box: as many columns (rows) come off the left (top) as half the
// excess, truncated, and as many off the right (bottom), so an odd excess leaves one pixel
// more. Nothing happens for a box side below 1.
void CropToBoxCentre(CxImage& image, std::int32_t newWidth, std::int32_t newHeight, float boxWidth,
                     float boxHeight);

// Centres the picture on a canvasWidth x canvasHeight canvas of `colour` (opaque RGB). A
// picture that is not at least two pixels smaller than the canvas in both directions is
// first fitted into it with the interpolating resample. An odd difference leaves the
// canvas one pixel smaller. A paletted picture without the exact colour becomes 24-bit.
void PlaceOnCanvas(CxImage& image, std::int32_t canvasWidth, std::int32_t canvasHeight, RgbQuad colour,
                   int interpolation);

}  // namespace picture
