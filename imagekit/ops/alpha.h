// Whole-picture alpha plane operations.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace imagekit {

// Gives the picture an alpha plane (replacing any it had) with every value `level`.
bool AlphaSet(CxImage& image, std::uint8_t level);

}  // namespace imagekit
