// A picture fitted into a fixed box and centred on a background colour.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace imagekit {

// Makes the picture exactly width x height: a picture larger than the box in either
// direction is first shrunk, keeping its aspect ratio, to fit; it is then centred on
// `background` (a colour that is not opaque gives the result an alpha plane). With
// `destination` the result goes there and `image` stays. False with the last error set for
// an empty picture or a side below 1.
bool Thumbnail(CxImage& image, std::int32_t width, std::int32_t height, RgbQuad background,
               CxImage* destination = nullptr);

}  // namespace imagekit
