// Grey conversion and raising a picture's colour depth.
#pragma once

#include "imagekit/image.h"

namespace imagekit {

// Grey level of a colour: 0.299 R + 0.587 G + 0.114 B, rounded.
std::uint8_t GreyLevel(RgbQuad colour);

// 24-bit pictures become 8-bit grey (grey ramp palette); paletted pictures keep their depth
// and indices and get grey palette entries (entry opacity and transparent index stay).
bool GrayScale(CxImage& image);

// Raises the depth to 4, 8 or 24 bits per pixel; the same depth is left as it is. Paletted
// pictures keep their palette (extended with black) at 4 and 8 bits; at 24 bits a palette's
// transparency (transparent index, entry opacity) moves into the alpha plane. False with the
// last error set for a lower or unknown depth.
bool IncreaseBpp(CxImage& image, unsigned bitsPerPixel);

}  // namespace imagekit
