// Tiny pictures written and read as lists of colours, top row first, for the operation tests.
#pragma once

#include <cstdint>
#include <vector>

#include "imagekit/image.h"

namespace imagekit_test {

// The colours the operation tests paint with.
inline constexpr RgbQuad kRed{200, 0, 0}, kGreen{0, 150, 0}, kBlue{0, 0, 100}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// A 24-bit picture of `width` columns; with `withAlpha` the colours' opacity goes into an
// alpha plane.
CxImage MakeRgb(std::uint32_t width, const std::vector<RgbQuad>& colours, bool withAlpha = false);
// Every pixel's colour with its opacity.
std::vector<RgbQuad> Colours(const CxImage& image);

}  // namespace imagekit_test
