/*
 * Builds a reproducible synthetic 24-bit picture: two gradients with a wave, 40-pixel tiles in the
 * third byte, and pseudo-random grain from a fixed seed, so every call with the same arguments
 * yields the same pixels.
 */
#include "bench/textured_picture.h"

#include <algorithm>
#include <cmath>

namespace bench {

CxImage MakeTexturedPicture(std::uint32_t width, std::uint32_t height, int grainSpread) {
  CxImage picture;
  // When Create fails, the empty picture is returned and no pixel is touched.
  if (!picture.Create(width, height, 24)) return picture;
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = picture.GetRow(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits of noise, scaled by grainSpread and shifted back, give 0 to grainSpread-1;
      // subtracting half centres it, so 16 gives -8 to 7.
      const int grain =
          static_cast<int>(((noise >> 8) * static_cast<std::uint64_t>(grainSpread)) >> 24) - grainSpread / 2;
      const double wave = 60.0 * std::sin(x / 90.0) * std::cos(y / 70.0);
      row[3 * x] = static_cast<std::uint8_t>(std::clamp(x * 200.0 / width + wave + grain, 0.0, 255.0));
      row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(y * 200.0 / height - wave + grain, 0.0, 255.0));
      // Alternate 40 by 40 tiles get a base of 50 or 200 before the grain.
      row[3 * x + 2] = static_cast<std::uint8_t>(((x / 40 + y / 40) % 2) * 150 + 50 + grain);
    }
  }
  return picture;
}

}  // namespace bench
