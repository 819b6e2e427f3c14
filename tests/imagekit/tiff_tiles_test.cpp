// Uncompressed tiled TIFF pictures are read whatever their tiles' byte count, with contiguous
// samples or separate planes, tiles cut by the picture's edges included.
#include <gtest/gtest.h>

#include <vector>

#include "imagekit/formats/tiff/tiff_memory.h"
#include "imagekit/image.h"
#include "tests/imagekit/tiff_test_file.h"

namespace {

using namespace imagekit;

// Sides of 20 and 40 are not multiples of 16, so the right and bottom tiles hang past the picture.
// A side of 20 takes 2 x 2 tiles, with only 4 of the 16 columns and rows of the outer tiles inside
// the picture.
constexpr std::uint32_t kTileSide = 16;

// `side` is both the width and the height of the square picture.
struct TileLayout {
  const char* name;
  std::uint16_t bits, samples;
  bool separate;
  std::uint32_t side;
};

// Sample `c` of the pixel at (x, y) at 8 bits; a 16-bit file stores it times 257.
std::uint8_t TileSample(std::uint32_t x, std::uint32_t y, unsigned c) {
  // The uint8_t cast wraps the sum modulo 256. For example, (1, 2, 1) gives 11+14+90=115.
  return static_cast<std::uint8_t>(x * 11 + y * 7 + c * 90);
}

// One tile of one plane (or all samples interleaved, when `plane` is -1); padding holds zeros.
std::vector<std::uint8_t> TileBytes(const TileLayout& layout, std::uint32_t left, std::uint32_t top, int plane) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t y = top; y < top + kTileSide; ++y)
    for (std::uint32_t x = left; x < left + kTileSide; ++x)
      for (unsigned c = 0; c < layout.samples; ++c) {
        // With separate planes, each tile holds the samples of a single channel.
        if (plane >= 0 && static_cast<unsigned>(plane) != c) continue;
        // Tiles are always full 16 x 16, so positions past the picture's right or bottom edge are
        // written as zeros.
        const bool inside = x < layout.side && y < layout.side;
        // For 16 bits, the product (at most 255*257=65535) has equal high and low bytes, so the
        // bytes come out the same in either byte order.
        const std::uint16_t sample = inside ? TileSample(x, y, c) * (layout.bits == 16 ? 257 : 1) : 0;
        const auto* in = reinterpret_cast<const std::uint8_t*>(&sample);
        // Each sample takes `bits / 8` bytes: 1 at 8 bits, 2 at 16.
        bytes.insert(bytes.end(), in, in + layout.bits / 8);
      }
  return bytes;
}

std::vector<std::uint8_t> TiledTiff(const TileLayout& layout) {
  std::vector<std::uint8_t> bytes;
  TiffMemory memory;
  TiffHandle tiff = imagekit_test::StartTiffPage(memory, bytes, layout.side, layout.side, layout.bits, layout.samples,
                                                 COMPRESSION_NONE);
  TIFF* t = tiff.get();
  // This replaces the contiguous setting from StartTiffPage before any tile is written.
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_TILEWIDTH, kTileSide);
  TIFFSetField(t, TIFFTAG_TILELENGTH, kTileSide);
  const int planes = layout.separate ? layout.samples : 1;
  for (int plane = 0; plane < planes; ++plane)
    for (std::uint32_t top = 0; top < layout.side; top += kTileSide)
      for (std::uint32_t left = 0; left < layout.side; left += kTileSide) {
        // A contiguous layout passes -1 so that TileBytes interleaves every sample. TIFFWriteTile
        // still gets plane 0, because `plane` stays 0 in that single pass.
        std::vector<std::uint8_t> tile = TileBytes(layout, left, top, layout.separate ? plane : -1);
        TIFFWriteTile(t, tile.data(), left, top, 0, static_cast<std::uint16_t>(plane));
      }
  tiff.reset();
  return bytes;
}

TEST(TiffTiles, UncompressedTilesOfAnyByteCountAreRead) {
  const TileLayout layouts[] = {
      {"8-bit grey, 256-byte tile", 8, 1, false, 16},   {"8-bit RGB, 768-byte tile", 8, 3, false, 16},
      {"16-bit RGB, 1536-byte tiles", 16, 3, false, 20}, {"8-bit grey, cut tiles", 8, 1, false, 40},
      {"8-bit RGB planes, 256-byte tiles", 8, 3, true, 20},
  };
  for (const TileLayout& layout : layouts) {
    CxImage image;
    ASSERT_TRUE(image.Decode(TiledTiff(layout), kFormatTiff)) << layout.name << ": " << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), layout.side) << layout.name;
    ASSERT_EQ(image.GetHeight(), layout.side) << layout.name;
    for (std::uint32_t y = 0; y < layout.side; ++y)
      for (std::uint32_t x = 0; x < layout.side; ++x) {
        const bool grey = layout.samples == 1;
        // A grey picture expands into equal red, green and blue, and every pixel is opaque.
        const RgbQuad expected{TileSample(x, y, 0), TileSample(x, y, grey ? 0 : 1), TileSample(x, y, grey ? 0 : 2), 255};
        ASSERT_EQ(image.GetPixelColor(x, y), expected) << layout.name << " at " << x << ", " << y;
      }
  }
}

}  // namespace
