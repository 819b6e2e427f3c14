/*
 * Cuts a rectangle out of a picture or adds a border around it. Crop clips the rectangle in 64
 * bits and lets RemapPixels copy each pixel from its offset point. Expand swaps in a larger
 * buffer, paints all of it in the border colour, then copies the original over it at the offset.
 */
#include "imagekit/ops/crop.h"

#include <algorithm>
#include <cstdint>

#include "imagekit/image_limits.h"
#include "imagekit/ops/pixel_remap.h"

namespace imagekit {

bool Crop(CxImage& image, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  // Clipping in 64 bits: left -5 and right 10 on a picture 8 wide keep columns 0..7, a width of 8.
  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  const std::int64_t x1 = std::min<std::int64_t>(right, image.GetWidth());
  const std::int64_t y1 = std::min<std::int64_t>(bottom, image.GetHeight());
  if (x0 >= x1 || y0 >= y1) {
    image.SetLastError("the crop rectangle lies outside the picture");
    return false;
  }
  const auto offsetX = static_cast<std::uint32_t>(x0);
  const auto offsetY = static_cast<std::uint32_t>(y0);
  return RemapPixels(image, static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0),
                     [=](std::uint32_t x, std::uint32_t y) { return SourcePoint{x + offsetX, y + offsetY}; });
}

bool Expand(CxImage& image, std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom,
            RgbQuad colour) {
  // Summed in 64 bits so a wide border cannot wrap around before the size check.
  const std::uint64_t width = std::uint64_t{image.GetWidth()} + left + right;
  const std::uint64_t height = std::uint64_t{image.GetHeight()} + top + bottom;
  std::string error;
  if (!CheckImageSize(width, height, error)) {
    image.SetLastError(error);
    return false;
  }
  CxImage original;
  if (!ReplacePixels(image, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), image.GetBpp(),
                     original)) {
    return false;
  }
  // The plane is created before painting so that SetPixelColor writes the border's alpha.
  if (colour.a != 255) image.AlphaCreate();
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) image.SetPixelColor(x, y, colour);
  }
  for (std::uint32_t y = 0; y < original.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < original.GetWidth(); ++x) {
      CopyPixel(original, SourcePoint{x, y}, image, x + left, y + top);
      // A plane made only for the border leaves the original pixels opaque.
      if (image.AlphaIsValid() && !original.AlphaIsValid()) image.GetAlphaRow(y + top)[x + left] = 255;
    }
  }
  return true;
}

}  // namespace imagekit
