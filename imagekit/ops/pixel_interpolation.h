// Reading a picture's colour at any point, between pixel centres and beyond its edges.
#pragma once

#include <optional>

#include "imagekit/image.h"
#include "imagekit/ops/sampling_methods.h"

namespace imagekit {

// Colour at (x, y), pixel centres at whole numbers, rows counted from the top. Points
// outside the picture follow `overflow` (OverflowMethod); `replacement` is the colour of
// the colour and background methods. Interpolation codes without a kernel of their own
// here read bilinearly. Colours are weighted by their opacity, so transparent neighbours
// do not darken an edge. An empty picture gives transparent black.
RgbQuad GetPixelColorInterpolated(const CxImage& image, double x, double y, int interpolation, int overflow,
                                  std::optional<RgbQuad> replacement = std::nullopt);

// The pixel that a whole-number point outside the picture stands for under a wrap, repeat
// or mirror overflow; nullopt when it stands for none (colour, background, transparent).
std::optional<long> FoldCoordinate(long coordinate, long size, int overflow);

}  // namespace imagekit
