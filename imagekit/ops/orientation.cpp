/*
 * Reorients a picture by rebuilding it through RemapPixels, with a map from each new pixel to the
 * old one it copies. Every depth and the alpha plane therefore follow CopyPixel. Quarter turns
 * build a picture with width and height exchanged. They then swap the horizontal and vertical
 * resolution, which are read before the rebuild.
 */
#include "imagekit/ops/orientation.h"

#include <cstdint>

#include "imagekit/ops/pixel_remap.h"

namespace imagekit {
namespace {

bool QuarterTurn(CxImage& image, const PixelMap& map) {
  const std::uint16_t xDpi = image.GetXDPI();
  const std::uint16_t yDpi = image.GetYDPI();
  // The new picture is old-height wide and old-width tall; when the rebuild fails, the resolution
  // is left alone.
  if (!RemapPixels(image, image.GetHeight(), image.GetWidth(), map)) return false;
  image.SetXDPI(yDpi);
  image.SetYDPI(xDpi);
  return true;
}

}  // namespace

bool RotateRight(CxImage& image) {
  const std::uint32_t lastRow = image.GetHeight() - 1;
  // New (x, y) takes old (y, lastRow - x). For a 3 x 2 picture, new (0, 0) takes old (0, 1), the
  // bottom-left corner, as a clockwise turn needs.
  return QuarterTurn(image, [lastRow](std::uint32_t x, std::uint32_t y) { return SourcePoint{y, lastRow - x}; });
}

bool RotateLeft(CxImage& image) {
  const std::uint32_t lastColumn = image.GetWidth() - 1;
  // New (x, y) takes old (lastColumn - y, x), so new (0, 0) is the old top-right corner.
  return QuarterTurn(image, [lastColumn](std::uint32_t x, std::uint32_t y) { return SourcePoint{lastColumn - y, x}; });
}

bool Rotate180(CxImage& image) {
  const std::uint32_t lastColumn = image.GetWidth() - 1;
  const std::uint32_t lastRow = image.GetHeight() - 1;
  return RemapPixels(image, image.GetWidth(), image.GetHeight(), [=](std::uint32_t x, std::uint32_t y) {
    return SourcePoint{lastColumn - x, lastRow - y};
  });
}

bool Flip(CxImage& image) {
  const std::uint32_t lastRow = image.GetHeight() - 1;
  return RemapPixels(image, image.GetWidth(), image.GetHeight(),
                     [lastRow](std::uint32_t x, std::uint32_t y) { return SourcePoint{x, lastRow - y}; });
}

bool Mirror(CxImage& image) {
  const std::uint32_t lastColumn = image.GetWidth() - 1;
  return RemapPixels(image, image.GetWidth(), image.GetHeight(),
                     [lastColumn](std::uint32_t x, std::uint32_t y) { return SourcePoint{lastColumn - x, y}; });
}

}  // namespace imagekit
