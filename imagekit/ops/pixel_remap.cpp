/*
 * Rebuilds a picture in place. ReplacePixels moves the current pixels into a second CxImage and
 * recreates the picture empty; RemapPixels then fills each new pixel with CopyPixel from the
 * source pixel its map names. Reads come from the moved-out copy, so maps that revisit overwritten
 * positions still see old values.
 */
#include "imagekit/ops/pixel_remap.h"

#include <cstring>
#include <string>

namespace imagekit {

void CopyPixel(const CxImage& source, SourcePoint from, CxImage& target, std::uint32_t x, std::uint32_t y) {
  if (source.GetBpp() == 24) {
    // 24-bit pixels are copied as three raw bytes; other depths go through the pixel index.
    std::memcpy(target.GetRow(y) + std::size_t{x} * 3, source.GetRow(from.y) + std::size_t{from.x} * 3, 3);
  } else {
    target.SetPixelIndex(x, y, source.GetPixelIndex(from.x, from.y));
  }
  if (source.AlphaIsValid() && target.AlphaIsValid()) target.GetAlphaRow(y)[x] = source.GetAlphaRow(from.y)[from.x];
}

bool ReplacePixels(CxImage& image, std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel,
                   CxImage& original) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  original.Transfer(image);
  // If Create fails, the pixels move back and the Create error, saved first, is set again on the
  // restored picture.
  if (!image.Create(width, height, bitsPerPixel)) {
    std::string error = image.GetLastError();
    image.Transfer(original);
    image.SetLastError(std::move(error));
    return false;
  }
  image.SetPalette(original.GetPalette());
  image.SetTransIndex(original.GetTransIndex());
  if (original.AlphaIsValid()) image.AlphaCreate();
  return true;
}

bool RemapPixels(CxImage& image, std::uint32_t width, std::uint32_t height, const PixelMap& map) {
  return RemapPixels(image, width, height, image.GetBpp(), map);
}

bool RemapPixels(CxImage& image, std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel,
                 const PixelMap& map) {
  CxImage original;
  if (!ReplacePixels(image, width, height, bitsPerPixel, original)) return false;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) CopyPixel(original, map(x, y), image, x, y);
  }
  return true;
}

}  // namespace imagekit
