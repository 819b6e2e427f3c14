// Semi-transparent TIFF pictures keep their colours, whether the file stores them multiplied
// by their alpha (associated) or not, on every road through the reader: rows read as they
// are stored, tiles of grey and alpha, and libtiff's RGBA conversion (tiles, 16-bit samples,
// separate planes).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagekit/formats/tiff/tiff_memory.h"
#include "imagekit/image.h"
#include "tests/imagekit/tiff_test_file.h"

namespace {

using namespace imagekit;

constexpr std::uint32_t kAlphaTiffSide = 16;  // the height and the tile's side

// Straight (unassociated) colours with their alpha; the last is fully transparent.
constexpr std::array<RgbQuad, 6> kAlphaPixels = {RgbQuad{188, 190, 193, 127}, RgbQuad{10, 250, 128, 200},
                                                 RgbQuad{255, 0, 64, 64},    RgbQuad{77, 88, 99, 255},
                                                 RgbQuad{240, 30, 200, 1},   RgbQuad{50, 60, 70, 0}};

RgbQuad AlphaPixelAt(std::uint32_t x, std::uint32_t y) { return kAlphaPixels[(x + y) % kAlphaPixels.size()]; }

struct AlphaLayout {
  const char* name;
  std::uint16_t bits;
  bool grey, tiled, separate, associated;
  std::uint32_t width = kAlphaTiffSide;  // wider: the right column of tiles is cut
  std::uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
};

// Sample `channel` of a pixel as the layout stores it (the last channel is the alpha).
std::uint16_t StoredAlphaSample(const AlphaLayout& layout, RgbQuad pixel, unsigned channel) {
  const unsigned colours = layout.grey ? 1 : 3;
  const std::array<unsigned, 4> rgba = {pixel.r, pixel.g, pixel.b, pixel.a};
  const unsigned straight = channel == colours ? pixel.a : layout.grey ? pixel.g : rgba[channel];
  const unsigned scale = layout.bits == 16 ? 257 : 1;
  if (channel == colours || !layout.associated) return static_cast<std::uint16_t>(straight * scale);
  return static_cast<std::uint16_t>((straight * scale * pixel.a + 127) / 255);
}

// The samples of one plane (or all of them, interleaved, when `plane` is -1) of rows
// [top, top + rows) and columns [left, left + columns), in memory as libtiff takes them at the
// layout's depth; columns past the picture's width hold zeros.
std::vector<std::uint8_t> LayoutSamples(const AlphaLayout& layout, std::uint32_t top, std::uint32_t rows, int plane,
                                        std::uint32_t left, std::uint32_t columns) {
  const unsigned channels = layout.grey ? 2 : 4;
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t y = top; y < top + rows; ++y)
    for (std::uint32_t x = left; x < left + columns; ++x)
      for (unsigned c = 0; c < channels; ++c) {
        if (plane >= 0 && static_cast<unsigned>(plane) != c) continue;
        const std::uint16_t sample = x < layout.width ? StoredAlphaSample(layout, AlphaPixelAt(x, y), c) : 0;
        const auto* in = reinterpret_cast<const std::uint8_t*>(&sample);
        if (layout.bits == 16) bytes.insert(bytes.end(), in, in + 2);
        else bytes.push_back(static_cast<std::uint8_t>(sample));
      }
  return bytes;
}

std::vector<std::uint8_t> AlphaTiff(const AlphaLayout& layout) {
  std::vector<std::uint8_t> bytes;
  TiffMemory memory;
  const std::uint16_t channels = layout.grey ? 2 : 4;
  TiffHandle tiff = imagekit_test::StartTiffPage(memory, bytes, layout.width, kAlphaTiffSide, layout.bits, channels,
                                                 layout.compression);
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, layout.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  const std::uint16_t kinds[] = {
      static_cast<std::uint16_t>(layout.associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA)};
  TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
  const int firstPlane = layout.separate ? 0 : -1, lastPlane = layout.separate ? channels - 1 : -1;
  if (layout.tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, kAlphaTiffSide);
    TIFFSetField(t, TIFFTAG_TILELENGTH, kAlphaTiffSide);
    for (int plane = firstPlane; plane <= lastPlane; ++plane)
      for (std::uint32_t left = 0; left < layout.width; left += kAlphaTiffSide) {
        std::vector<std::uint8_t> tile = LayoutSamples(layout, 0, kAlphaTiffSide, plane, left, kAlphaTiffSide);
        TIFFWriteTile(t, tile.data(), left, 0, 0, static_cast<std::uint16_t>(std::max(plane, 0)));
      }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    for (int plane = firstPlane; plane <= lastPlane; ++plane)
      for (std::uint32_t y = 0; y < kAlphaTiffSide; ++y) {
        std::vector<std::uint8_t> row = LayoutSamples(layout, y, 1, plane, 0, layout.width);
        TIFFWriteScanline(t, row.data(), y, static_cast<std::uint16_t>(std::max(plane, 0)));
      }
  }
  tiff.reset();
  return bytes;
}

// The first pixel whose alpha differs or whose colour is off by more than rounding explains;
// empty when none.
std::string FirstPixelOff(const AlphaLayout& layout, const CxImage& image) {
  for (std::uint32_t y = 0; y < kAlphaTiffSide; ++y)
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      const RgbQuad expected = AlphaPixelAt(x, y), got = image.GetPixelColor(x, y);
      const std::string where = " at " + std::to_string(x) + ", " + std::to_string(y);
      if (got.a != expected.a) return "alpha " + std::to_string(got.a) + " for " + std::to_string(expected.a) + where;
      // A fully transparent pixel has no colour to keep; a faint one keeps little of it.
      if (expected.a < 64) continue;
      // Multiplied by alpha and rounded, then divided: off by at most half of 255 / alpha.
      const int slack = 255 / (2 * expected.a) + 1;
      const std::array<int, 3> wanted = layout.grey ? std::array<int, 3>{expected.g, expected.g, expected.g}
                                                    : std::array<int, 3>{expected.r, expected.g, expected.b};
      const std::array<int, 3> read = {got.r, got.g, got.b};
      for (unsigned c = 0; c < 3; ++c) {
        if (std::abs(read[c] - wanted[c]) > slack) {
          return "channel " + std::to_string(c) + " " + std::to_string(read[c]) + " for " + std::to_string(wanted[c]) +
                 " at alpha " + std::to_string(expected.a) + where;
        }
      }
    }
  return {};
}

TEST(TiffAlpha, ColoursComeBackUnmultipliedWithinRounding) {
  const AlphaLayout layouts[] = {
      {"8-bit RGBA strips", 8, false, false, false, false},
      {"8-bit RGBA strips, associated", 8, false, false, false, true},
      {"8-bit RGBA tiles", 8, false, true, false, false},
      {"8-bit RGBA tiles, associated", 8, false, true, false, true},
      {"16-bit RGBA strips", 16, false, false, false, false},
      {"16-bit RGBA strips, associated", 16, false, false, false, true},
      {"16-bit RGBA tiles", 16, false, true, false, false},
      {"16-bit RGBA tiles, associated", 16, false, true, false, true},
      {"8-bit RGBA planes, associated", 8, false, false, true, true},
      {"8-bit RGBA planes in tiles", 8, false, true, true, false},
      {"16-bit RGBA planes, associated", 16, false, false, true, true},
      {"8-bit grey and alpha strips, associated", 8, true, false, false, true},
      {"8-bit grey and alpha tiles", 8, true, true, false, false},
      {"8-bit grey and alpha tiles, associated", 8, true, true, false, true},
      {"8-bit grey and alpha tiles cut by the right edge", 8, true, true, false, false, 20},
      {"8-bit grey and alpha tiles cut by the right edge, associated", 8, true, true, false, true, 40},
      {"16-bit grey and alpha strips", 16, true, false, false, false},
      {"16-bit grey and alpha strips, associated", 16, true, false, false, true},
      {"16-bit grey and alpha tiles cut by the right edge", 16, true, true, false, false, 20},
      // Uncompressed tiles whose size is not a multiple of 1 KiB.
      {"8-bit grey and alpha tiles, uncompressed", 8, true, true, false, false, 16, COMPRESSION_NONE},
      {"8-bit RGBA planes in tiles, uncompressed", 8, false, true, true, false, 20, COMPRESSION_NONE},
  };
  for (const AlphaLayout& layout : layouts) {
    CxImage image;
    ASSERT_TRUE(image.Decode(AlphaTiff(layout), kFormatTiff)) << layout.name << ": " << image.GetLastError();
    ASSERT_TRUE(image.AlphaIsValid()) << layout.name;
    ASSERT_EQ(image.GetWidth(), layout.width) << layout.name;
    EXPECT_EQ(FirstPixelOff(layout, image), "") << layout.name;
  }
}

// A 16 x 16 picture of one associated colour sample 101 at alpha 200, whose straight colour,
// 101 * 255 / 200 = 128.775, rounds to 129 and truncates to 128.
std::vector<std::uint8_t> AssociatedTiff(bool grey, bool tiled) {
  std::vector<std::uint8_t> bytes;
  TiffMemory memory;
  const std::uint16_t channels = grey ? 2 : 4;
  TiffHandle tiff = imagekit_test::StartTiffPage(memory, bytes, kAlphaTiffSide, kAlphaTiffSide, 8, channels,
                                                 COMPRESSION_NONE);
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  const std::uint16_t kinds[] = {EXTRASAMPLE_ASSOCALPHA};
  TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < kAlphaTiffSide * kAlphaTiffSide; ++i) {
    pixels.insert(pixels.end(), channels - 1, 101);
    pixels.push_back(200);
  }
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, kAlphaTiffSide);
    TIFFSetField(t, TIFFTAG_TILELENGTH, kAlphaTiffSide);
    TIFFWriteTile(t, pixels.data(), 0, 0, 0, 0);
  } else {
    for (std::uint32_t y = 0; y < kAlphaTiffSide; ++y)
      TIFFWriteScanline(t, pixels.data() + std::size_t{y} * kAlphaTiffSide * channels, y, 0);
  }
  tiff.reset();
  return bytes;
}

TEST(TiffAlpha, AssociatedColoursAreDividedToTheNearestValue) {
  struct Road {
    const char* name;
    bool grey, tiled;
  };
  for (const Road& road : {Road{"grey rows as stored", true, false}, Road{"grey tiles", true, true},
                           Road{"RGB through the RGBA conversion", false, true}}) {
    CxImage image;
    ASSERT_TRUE(image.Decode(AssociatedTiff(road.grey, road.tiled), kFormatTiff)) << road.name << ": "
                                                                                   << image.GetLastError();
    EXPECT_EQ(image.GetPixelColor(3, 5), (RgbQuad{129, 129, 129, 200})) << road.name;
  }
}

}  // namespace
