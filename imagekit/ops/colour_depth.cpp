/*
 * Converts pictures to grey and to deeper colour depths. Conversions that change the layout call
 * ReplacePixels to swap in a new buffer, keep the old picture in original, and fill the new rows
 * from it. GrayScale on a paletted picture only rewrites its palette entries through SetPalette.
 */
#include "imagekit/ops/colour_depth.h"

#include <algorithm>
#include <string>
#include <vector>

#include "imagekit/ops/pixel_remap.h"

namespace imagekit {
namespace {

bool ToGreyRamp(CxImage& image) {
  CxImage original;
  if (!ReplacePixels(image, image.GetWidth(), image.GetHeight(), 8, original)) return false;
  image.SetGrayPalette();
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    // The source is read as three bytes a pixel, so this path serves only 24-bit pictures.
    const std::uint8_t* rgb = original.GetRow(y);
    std::uint8_t* row = image.GetRow(y);
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x, rgb += 3) row[x] = GreyLevel(RgbQuad{rgb[0], rgb[1], rgb[2]});
  }
  if (original.AlphaIsValid()) {
    for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
      std::copy_n(original.GetAlphaRow(y), image.GetWidth(), image.GetAlphaRow(y));
    }
  }
  return true;
}

bool PaletteToRgb(CxImage& image) {
  // Asked before the swap, while the palette and transparent index are still there.
  const bool carryTransparency = image.HasTransparency();
  CxImage original;
  if (!ReplacePixels(image, image.GetWidth(), image.GetHeight(), 24, original)) return false;
  // The transparent index means nothing at 24 bits; its effect moves into the alpha plane below.
  image.SetTransIndex(-1);
  if (carryTransparency) image.AlphaCreate();
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    original.GetRgbRow(y, image.GetRow(y));
    if (carryTransparency) original.GetOpacityRow(y, image.GetAlphaRow(y));
  }
  return true;
}

}  // namespace

std::uint8_t GreyLevel(RgbQuad colour) {
  // The weights sum to 1000 and +500 rounds: pure red 255 gives (299 x 255 + 500) / 1000 = 76.
  return static_cast<std::uint8_t>((299u * colour.r + 587u * colour.g + 114u * colour.b + 500u) / 1000u);
}

bool GrayScale(CxImage& image) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  if (image.GetBpp() == 24) return ToGreyRamp(image);
  std::vector<RgbQuad> palette = image.GetPalette();
  for (RgbQuad& entry : palette) {
    const std::uint8_t level = GreyLevel(entry);
    entry = RgbQuad{level, level, level, entry.a};
  }
  image.SetPalette(palette);
  return true;
}

bool IncreaseBpp(CxImage& image, unsigned bitsPerPixel) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  // Equal depths succeed before the depth check, so raising 1 bit to 1 bit returns true.
  if (bitsPerPixel == image.GetBpp()) return true;
  if ((bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) || bitsPerPixel < image.GetBpp()) {
    image.SetLastError("cannot raise " + std::to_string(image.GetBpp()) + " bits per pixel to " +
                       std::to_string(bitsPerPixel));
    return false;
  }
  if (bitsPerPixel == 24) return PaletteToRgb(image);
  // Each pixel maps to the same point; only the depth changes.
  return RemapPixels(image, image.GetWidth(), image.GetHeight(), bitsPerPixel,
                     [](std::uint32_t x, std::uint32_t y) { return SourcePoint{x, y}; });
}

}  // namespace imagekit
