// A photo-like test picture for the imaging benchmarks: gradients, waves, tiles and grain.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace bench {

// A 24-bit picture whose every pixel differs from its neighbours a little, as in a photo:
// grain of `grainSpread` levels (0 gives a smooth picture, more a noisier one).
CxImage MakeTexturedPicture(std::uint32_t width, std::uint32_t height, int grainSpread = 16);

}  // namespace bench
