// Rotation of a picture by any angle, with interpolation and a choice of what fills the corners.
#pragma once

#include <optional>

#include "imagekit/image.h"
#include "imagekit/ops/sampling_methods.h"

namespace imagekit {

struct RotateOptions {
  int interpolation = kInterpolationBilinear;  // InterpolationMethod
  int overflow = kOverflowBackground;          // OverflowMethod: what the uncovered corners show
  // Colour of the colour and background overflows; white when none is given.
  std::optional<RgbQuad> replacement;
  // Multiples of 90 degrees are done as exact quarter turns.
  bool optimizeRightAngles = true;
  // The result keeps the picture's size (the corners of the turned picture are cut off);
  // otherwise it grows to hold the whole turned picture.
  bool keepSize = false;
};

// Turns the picture by `angle` degrees, positive clockwise, about its centre. Paletted
// pictures keep their palette under nearest-neighbour reading and become 24-bit (grey
// ones stay 8-bit grey) under the other methods; the transparent overflow gives the
// picture an alpha plane. False with the last error set for an empty picture, an angle
// that is not finite, or a refused size; the picture is then unchanged.
bool Rotate(CxImage& image, float angle, const RotateOptions& options = {});

}  // namespace imagekit
