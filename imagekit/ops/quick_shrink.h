// The fast resample: shrinking by averaging whole source pixels in integer arithmetic.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace imagekit {

// Shrinks to newWidth x newHeight (neither larger than the picture): each new pixel is the
// rounded mean of the source pixels in its cell, alpha included. Paletted pictures come
// out at 24 bits when `changeBpp`, otherwise they keep their palette (nearest entries).
// With `destination` the result goes there and `image` stays. False with the last error
// set, and nothing changed, for an empty picture or a side below 1 or above the picture's.
bool QIShrink(CxImage& image, std::int32_t newWidth, std::int32_t newHeight, CxImage* destination = nullptr,
              bool changeBpp = false);

}  // namespace imagekit
