// Pixel access of CxImage: indices, colours and whole rows as RGB and opacity.
#include <algorithm>
#include <cstring>

#include "imagekit/image.h"

std::uint8_t CxImage::GetPixelIndex(std::uint32_t x, std::uint32_t y) const {
  // Points off the picture and 24-bit pictures read as index 0.
  if (x >= width_ || y >= height_ || bpp_ > 8) return 0;
  const std::uint8_t* row = GetRow(y);
  switch (bpp_) {
    // Most significant bit first: x = 10 reads byte 1, shifted by 7 - 2 = 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Even x is the high nibble: x = 3 reads the low nibble of byte 1.
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default: return row[x];
  }
}

void CxImage::SetPixelIndex(std::uint32_t x, std::uint32_t y, std::uint8_t index) {
  if (x >= width_ || y >= height_ || bpp_ > 8) return;
  std::uint8_t* row = GetRow(y);
  switch (bpp_) {
    case 1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = (index & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      // Only this pixel's nibble is cleared before the new index is or-ed in, so the neighbour
      // sharing the byte keeps its value.
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
      break;
    }
    default: row[x] = index;
  }
}

RgbQuad CxImage::GetPixelColor(std::uint32_t x, std::uint32_t y) const {
  if (x >= width_ || y >= height_) return {};
  RgbQuad colour;
  if (bpp_ == 24) {
    const std::uint8_t* p = GetRow(y) + std::size_t{x} * 3;
    colour = RgbQuad{p[0], p[1], p[2], 255};
  } else {
    const std::uint8_t index = GetPixelIndex(x, y);
    // An index past a short palette keeps the default opaque black.
    if (index < palette_.size()) colour = palette_[index];
    // The transparent index clears the pixel even when its palette entry is opaque; an alpha plane
    // still overrides this below.
    if (index == transIndex_) colour.a = 0;
  }
  if (!alpha_.empty()) colour.a = GetAlphaRow(y)[x];
  return colour;
}

std::uint8_t CxImage::NearestIndex(RgbQuad colour) const {
  std::uint8_t best = 0;
  // -1 marks that nothing has been measured yet; an empty palette returns 0.
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const long dr = long{palette_[i].r} - colour.r;
    const long dg = long{palette_[i].g} - colour.g;
    const long db = long{palette_[i].b} - colour.b;
    const long distance = dr * dr + dg * dg + db * db;
    // Strict less-than keeps the first of equally near entries; an exact match ends the search.
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

void CxImage::SetPixelColor(std::uint32_t x, std::uint32_t y, RgbQuad colour) {
  if (x >= width_ || y >= height_) return;
  if (bpp_ == 24) {
    std::uint8_t* p = GetRow(y) + std::size_t{x} * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
  } else {
    // Paletted pixels take the nearest entry by squared RGB distance; the colour's alpha plays no
    // part here.
    SetPixelIndex(x, y, NearestIndex(colour));
  }
  if (!alpha_.empty()) GetAlphaRow(y)[x] = colour.a;
}

void CxImage::GetRgbRow(std::uint32_t y, std::uint8_t* rgb) const {
  if (y >= height_) return;
  if (bpp_ == 24) {
    std::memcpy(rgb, GetRow(y), std::size_t{width_} * 3);
    return;
  }
  for (std::uint32_t x = 0; x < width_; ++x) {
    const std::uint8_t index = GetPixelIndex(x, y);
    // Indices past the palette give black.
    const RgbQuad colour = index < palette_.size() ? palette_[index] : RgbQuad{};
    rgb[3 * std::size_t{x}] = colour.r;
    rgb[3 * std::size_t{x} + 1] = colour.g;
    rgb[3 * std::size_t{x} + 2] = colour.b;
  }
}

void CxImage::GetOpacityRow(std::uint32_t y, std::uint8_t* opacity) const {
  if (y >= height_) return;
  if (!alpha_.empty()) {
    // The alpha plane wins over both the transparent index and palette opacity.
    std::memcpy(opacity, GetAlphaRow(y), width_);
    return;
  }
  if (bpp_ == 24) {
    std::memset(opacity, 255, width_);
    return;
  }
  // Without a plane, paletted pixels take their opacity from the palette entry and the transparent
  // index through GetPixelColor.
  for (std::uint32_t x = 0; x < width_; ++x) opacity[x] = GetPixelColor(x, y).a;
}

bool CxImage::HasTransparency() const {
  if (!alpha_.empty()) return true;
  if (bpp_ > 8) return false;
  // A transparent index outside the palette does not count.
  if (transIndex_ >= 0 && static_cast<std::size_t>(transIndex_) < palette_.size()) return true;
  return std::any_of(palette_.begin(), palette_.end(), [](const RgbQuad& c) { return c.a != 255; });
}
