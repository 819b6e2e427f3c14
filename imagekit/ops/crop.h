// Cutting a rectangle out of a picture and adding a coloured border around it.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace imagekit {

// Keeps columns left..right-1 and rows top..bottom-1, the rectangle clipped to the picture;
// false with the last error set when nothing of it lies on the picture.
bool Crop(CxImage& image, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

// Adds `left`, `top`, `right` and `bottom` pixels around the picture in `colour` (the nearest
// palette entry on paletted pictures). A colour that is not opaque gives the picture an alpha
// plane, so the border keeps its opacity. False with the last error set, and the picture
// unchanged, when the new size is refused.
bool Expand(CxImage& image, std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom,
            RgbQuad colour);

}  // namespace imagekit
