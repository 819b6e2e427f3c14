// Deep 16-bit TIFF pictures in one big strip, small strips or tiles decode every row right.
#include <gtest/gtest.h>

#include <vector>

#include "imagekit/formats/tiff/tiff_memory.h"
#include "imagekit/image.h"
#include "tests/imagekit/tiff_test_file.h"

namespace {

using namespace imagekit;

// Each picture is one tile wide, so a tile's rows are whole picture rows and copy across
// unchanged.
constexpr std::uint32_t kWidth = 16;

// The 16-bit sample of channel `c` at (x, y); its high byte is what an 8-bit reader keeps.
std::uint16_t Sample(std::uint32_t x, std::uint32_t y, unsigned c) {
  // Masking to 0..255 and multiplying by 257 copies the byte into both halves, so the high byte
  // gives back the masked value. For example, x=1, y=0, c=1 gives 13+85=98, and 98*257=0x6262. The
  // largest product, 255*257=65535, still fits in 16 bits.
  return static_cast<std::uint16_t>(((y * 7 + x * 13 + c * 85) & 0xFF) * 257);
}

// A deflate-compressed 16-bit RGB picture, in strips of `rowsPerStrip` rows, or in tiles of
// 16 x `rowsPerStrip` when `tiled`.
std::vector<std::uint8_t> DeepTiff(std::uint32_t height, std::uint32_t rowsPerStrip, bool tiled) {
  std::vector<std::uint8_t> bytes;
  TiffMemory memory;
  TiffHandle tiff = imagekit_test::StartTiffPage(memory, bytes, kWidth, height, 16, 3, COMPRESSION_ADOBE_DEFLATE);
  TIFF* t = tiff.get();
  // One interleaved RGB row that `fillRow` refills for each row before it is written or copied.
  std::vector<std::uint16_t> row(kWidth * 3);
  auto fillRow = [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < kWidth; ++x)
      for (unsigned c = 0; c < 3; ++c) row[x * 3 + c] = Sample(x, y, c);
  };
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_TILELENGTH, rowsPerStrip);
    // A tile holds `rowsPerStrip` whole rows. The tiled cases use heights that are multiples of
    // that (1024 of 16 and of 256).
    std::vector<std::uint16_t> tile(std::size_t{kWidth} * 3 * rowsPerStrip);
    for (std::uint32_t top = 0; top < height; top += rowsPerStrip) {
      for (std::uint32_t r = 0; r < rowsPerStrip; ++r) {
        fillRow(top + r);
        std::copy(row.begin(), row.end(), tile.begin() + std::size_t{r} * row.size());
      }
      // The tile's top-left corner is at column 0, row `top`, on sample plane 0.
      TIFFWriteTile(t, tile.data(), 0, top, 0, 0);
    }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // Rows are written in ascending order, one per call, into the strips that the rows-per-strip
    // tag defines.
    for (std::uint32_t y = 0; y < height; ++y) {
      fillRow(y);
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  }
  // Closing the handle finishes the file in `bytes`, so this has to happen before `bytes` is
  // returned.
  tiff.reset();
  return bytes;
}

TEST(TiffBands, EveryRowOfADeepPictureIsDecoded) {
  struct Case {
    std::uint32_t height, rowsPerStrip;
    bool tiled;
  };
  // One strip of all 20000 rows, strips of 100 rows, strips of 7 rows whose last strip is short
  // (1000 = 142*7 + 6), and tiles of 16 and of 256 rows.
  for (const Case& test : {Case{20000, 20000, false}, Case{1000, 100, false}, Case{1000, 7, false},
                           Case{1024, 16, true}, Case{1024, 256, true}}) {
    SCOPED_TRACE(testing::Message() << test.height << " rows, " << test.rowsPerStrip << (test.tiled ? " tile" : " strip"));
    CxImage image;
    ASSERT_TRUE(image.Decode(DeepTiff(test.height, test.rowsPerStrip, test.tiled), kFormatTiff)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), kWidth);
    ASSERT_EQ(image.GetHeight(), test.height);
    for (std::uint32_t y = 0; y < test.height; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        // The reader keeps the high byte of each 16-bit sample. Alpha is 255 because the page has
        // no alpha sample.
        const RgbQuad expected{static_cast<std::uint8_t>(Sample(x, y, 0) >> 8), static_cast<std::uint8_t>(Sample(x, y, 1) >> 8),
                               static_cast<std::uint8_t>(Sample(x, y, 2) >> 8), 255};
        // ASSERT stops at the first wrong pixel rather than reporting thousands of them.
        ASSERT_EQ(image.GetPixelColor(x, y), expected) << "at " << x << ", " << y;
      }
  }
}

}  // namespace
