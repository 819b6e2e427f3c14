// Tiny pictures written and read as lists of colours, top row first, for the operation tests.
#pragma once

#include <cstdint>
#include <vector>

#include "imagekit/image.h"

namespace imagekit_test {

// A 24-bit picture of `width` columns; with `withAlpha` the colours' opacity goes into an
// alpha plane.
CxImage MakeRgb(std::uint32_t width, const std::vector<RgbQuad>& colours, bool withAlpha = false);
// Every pixel's colour with its opacity.
std::vector<RgbQuad> Colours(const CxImage& image);

}  // namespace imagekit_test
