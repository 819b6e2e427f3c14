// The start of a TIFF page written through libtiff for the tests of the TIFF reader.
#pragma once

#include <cstdint>
#include <vector>

#include "imagekit/formats/tiff/tiff_memory.h"

namespace imagekit_test {

// A writer into `bytes` (through `memory`) with the page's size, depth, samples (1 grey,
// 3 RGB), contiguous planes and compression set; the caller adds any other tags and writes
// the pixels, then closes the handle.
imagekit::TiffHandle StartTiffPage(imagekit::TiffMemory& memory, std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                   std::uint32_t height, std::uint16_t bits, std::uint16_t samples,
                                   std::uint16_t compression);

}  // namespace imagekit_test
