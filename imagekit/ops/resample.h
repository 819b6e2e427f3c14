// Resizing a picture: the plain resample, and the filtered resample with any kernel.
#pragma once

#include <cstdint>
#include <optional>

#include "imagekit/image.h"
#include "imagekit/ops/interpolation.h"

namespace imagekit {

// Modes of the plain resample.
enum ResampleMode : int {
  kResampleBilinear = 0,
  kResampleNearest = 1,  // every new pixel copies one source pixel; depth and palette stay
  kResampleBicubic = 2,
};

// Resizes to newWidth x newHeight with a plain mode (other mode values act as bilinear).
// With `destination` the result goes there and `image` stays. False with the last error
// set, and nothing changed, for an empty picture, a side below 1 or a refused size.
bool Resample(CxImage& image, std::int32_t newWidth, std::int32_t newHeight, int mode = kResampleNearest,
              CxImage* destination = nullptr);

// Resizes with an interpolation kernel, separably and over several threads. Samples beyond
// the edges follow `overflow`; the colour and background methods take `replacement`
// (white when none is given). Colours are weighted by their opacity. When shrinking, the
// kernel is widened to average every source pixel it covers unless `disableAveraging`.
// Pictures with a palette come out at 24 bits (their transparency in the alpha plane);
// grey 8-bit pictures stay grey; an alpha plane is resampled with the colours. False as
// Resample, and for an unknown method.
bool Resample2(CxImage& image, std::int32_t newWidth, std::int32_t newHeight,
               int method = kInterpolationBicubicSoft, int overflow = kOverflowRepeat,
               CxImage* destination = nullptr, bool disableAveraging = false,
               std::optional<RgbQuad> replacement = std::nullopt);

}  // namespace imagekit
