/*
 * Fills the whole alpha plane with one level, creating the plane first if needed; a picture
 * without pixels fails with a last error.
 */
#include "imagekit/ops/alpha.h"

#include <cstring>

namespace imagekit {

bool AlphaSet(CxImage& image, std::uint8_t level) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  image.AlphaCreate();
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) std::memset(image.GetAlphaRow(y), level, image.GetWidth());
  return true;
}

}  // namespace imagekit
