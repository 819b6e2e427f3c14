// A TIFF whose compressed pixel data its decoder cannot decode is refused as damaged on
// every road of the reader (8-bit rows, separate planes, the RGBA conversion of deep samples
// and tiles), never read into a picture with blank strips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagekit/cut_file.h"
#include "imagekit/formats/tiff/tiff_memory.h"
#include "imagekit/image.h"
#include "tests/imagekit/tiff_test_file.h"

namespace {

using namespace imagekit;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSide = 32;

struct TiffShape {
  const char* name;
  std::uint16_t bits, samples, compression;
  bool tiled = false, planes = false;
};

// A kSide x kSide picture in strips of 8 rows (or 16 x 16 tiles) of busy samples.
Bytes Written(const TiffShape& shape) {
  Bytes bytes;
  TiffMemory memory;
  TiffHandle tiff = imagekit_test::StartTiffPage(memory, bytes, kSide, kSide, shape.bits, shape.samples, shape.compression);
  TIFF* t = tiff.get();
  if (shape.planes) TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  const unsigned perPixel = shape.planes ? 1 : shape.samples;
  const std::size_t rowBytes = std::size_t{kSide} * perPixel * shape.bits / 8;
  Bytes rows(rowBytes * kSide);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 7 + i / 97);
  if (shape.tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    Bytes tile(rowBytes / 2 * 16);
    for (std::uint32_t top = 0; top < kSide; top += 16)
      for (std::uint32_t left = 0; left < kSide; left += 16) {
        for (std::uint32_t r = 0; r < 16; ++r)
          std::copy_n(rows.data() + (top + r) * rowBytes + left * rowBytes / kSide, rowBytes / 2,
                      tile.data() + r * rowBytes / 2);
        TIFFWriteTile(t, tile.data(), left, top, 0, 0);
      }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    for (std::uint16_t plane = 0; plane < (shape.planes ? shape.samples : 1); ++plane)
      for (std::uint32_t y = 0; y < kSide; ++y) TIFFWriteScanline(t, rows.data() + y * rowBytes, y, plane);
  }
  tiff.reset();
  return bytes;
}

// The file with its first strip or tile's data, after its first two bytes, all ones: no
// LZW code of its table, no deflate block type.
Bytes FirstStripDamaged(Bytes bytes) {
  TiffMemory memory;
  memory.input = bytes;
  TiffHandle tiff = OpenTiffMemory(memory, "rm");
  const bool tiled = TIFFIsTiled(tiff.get()) != 0;
  std::uint64_t* offsets = nullptr;
  std::uint64_t* counts = nullptr;
  TIFFGetField(tiff.get(), tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets);
  TIFFGetField(tiff.get(), tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts);
  const std::uint64_t first = offsets[0], count = counts[0];
  tiff.reset();
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(first + 2),
            bytes.begin() + static_cast<std::ptrdiff_t>(first + count), 0xFF);
  return bytes;
}

TEST(TiffDamage, UndecodablePixelDataIsRefusedOnEveryRoad) {
  const TiffShape shapes[] = {
      {"16-bit RGB, LZW", 16, 3, COMPRESSION_LZW},
      {"16-bit RGB, deflate", 16, 3, COMPRESSION_ADOBE_DEFLATE},
      {"16-bit grey, LZW", 16, 1, COMPRESSION_LZW},
      {"8-bit RGB, LZW", 8, 3, COMPRESSION_LZW},
      {"8-bit RGB, deflate", 8, 3, COMPRESSION_ADOBE_DEFLATE},
      {"8-bit RGB, LZW tiles", 8, 3, COMPRESSION_LZW, true},
      {"8-bit RGB, LZW planes", 8, 3, COMPRESSION_LZW, false, true},
      {"16-bit RGB, deflate planes", 16, 3, COMPRESSION_ADOBE_DEFLATE, false, true},
  };
  const std::string reason = TruncatedOrDamaged("TIFF");
  for (const TiffShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const Bytes whole = Written(shape);
    CxImage read;
    ASSERT_TRUE(read.Decode(whole, kFormatTiff)) << read.GetLastError();
    CxImage image;
    EXPECT_FALSE(image.Decode(FirstStripDamaged(whole), kFormatTiff));
    EXPECT_FALSE(image.IsValid());
    // The one reason, with libtiff's words in brackets.
    const std::string& error = image.GetLastError();
    EXPECT_TRUE(error.starts_with(reason + " (") && error.ends_with(")")) << error;
  }
}

}  // namespace
