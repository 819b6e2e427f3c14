// Writes a small camera file for the tests: a DNG with an embedded preview and sensor data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagekit/image.h"

namespace imagekit_test {

// The preview every test camera file carries, stored before the sensor data.
inline constexpr std::uint32_t kDngPreviewWidth = 96, kDngPreviewHeight = 64;
inline constexpr RgbQuad kDngPreviewColour{40, 200, 90, 255};

struct DngTestFile {
  std::vector<std::uint8_t> bytes;
  std::size_t sensorDataOffset = 0;  // the sensor data run from here to the end of the file
};

// A DNG whose first directory holds the preview (8-bit RGB, one colour) and whose
// sub-directory holds width x height uncompressed 16-bit samples under an RGGB filter.
DngTestFile CameraFileWithPreview(std::uint32_t width, std::uint32_t height);

}  // namespace imagekit_test
