// Inputs that the fuzz targets found read wrongly or slowly, each reduced to what shows it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/formats/png/png_rows.h"
#include "imagekit/image.h"
#include "imagekit/raw_preview.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;

// A 2 x 1 24-bit Sun raster (blue-green-red samples) that carries a colour map.
TEST(FuzzFindings, RasColourMapOnATrueColourPictureIsPassedOver) {
  const std::vector<std::uint8_t> bytes = {
      0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 24,  // magic, width, height, depth
      0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3,               // length, type, map type, map length
      1, 2, 3,                                                      // the map
      10, 20, 30, 40, 50, 60};
  CxImage image;
  ASSERT_TRUE(image.Decode(bytes, kFormatRas)) << image.GetLastError();
  EXPECT_EQ(image.GetBpp(), 24u);
  EXPECT_TRUE(image.GetPalette().empty());
  EXPECT_EQ(image.GetPixelColor(0, 0), (RgbQuad{30, 20, 10, 255}));
  EXPECT_EQ(image.GetPixelColor(1, 0), (RgbQuad{60, 50, 40, 255}));
}

// A text chunk that declares 2 GB in a 79-byte file.
const std::vector<std::uint8_t> kPngWithAHugeTextChunk = {
    0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
    0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 16, 0, 0, 0, 12, 16, 2, 0, 0, 0, 0xB4, 0x15, 0x76, 0x95,
    0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0, 0xB1, 0x8F, 0x0B, 0x61, 0x9D, 0x92,
    0x7A, 0x26, 0, 0, 't', 'E', 'X', 't', 'd', 'a', 't', 'e', '-', '1', '2', '3', 'T', '1', '0', ':', '5', 0,
    'I', 'E', 'N', 'D', 0xAE, 0x42, 0x51, 0x82};

// The process's largest resident size so far, in KiB.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Refused as truncated without making a buffer of the declared size (which took half a
// minute under the address sanitizer), read whole or row by row from a file.
TEST(FuzzFindings, PngChunkLongerThanTheFileIsTruncation) {
  const long peakBefore = PeakResidentKiB();
  CxImage image;
  EXPECT_FALSE(image.Decode(kPngWithAHugeTextChunk, kFormatPng));
  EXPECT_EQ(image.GetLastError(), "PNG: the file is truncated or damaged");

  testsupport::ScratchFolder scratch;
  const std::filesystem::path file = scratch.path() / "huge-text.png";
  std::string error;
  ASSERT_TRUE(WriteFileBytes(file, kPngWithAHugeTextChunk, error)) << error;
  EXPECT_EQ(OpenPngRows(file), nullptr);
  EXPECT_LT(PeakResidentKiB() - peakBefore, 256 * 1024);
}

// A GIF declaring an 18182 x 14409 screen whose only image descriptor is cut off: it fails
// before the screen's pixels are made (which took seconds).
TEST(FuzzFindings, GifScreenIsNotMadeWithoutAFrameToDraw) {
  std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 0x06, 0x47, 0x49, 0x38, 0x39, 0x61, 0x00, 0x2E};
  bytes.resize(40, 0);
  bytes.insert(bytes.end(), {0x01, 0x00, 0x00, 0x00, 0x2C, 0x3B});
  CxImage image;
  EXPECT_FALSE(image.Decode(bytes, kFormatGif));
  EXPECT_FALSE(image.GetLastError().empty());
}

// A contiguous TIFF page whose tags make libtiff's scanline shorter than its pixels: refused
// before any row is read past the scanline's end.
TEST(FuzzFindings, TiffScanlineShorterThanItsPixelsIsRefused) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(std::filesystem::path(TAMBLET_IMAGEKIT_FIXTURES) / "tiff_short_scanline.tif", bytes, error))
      << error;
  CxImage image;
  EXPECT_FALSE(image.Decode(bytes, kFormatTiff));
  EXPECT_EQ(image.GetLastError().rfind("TIFF: ", 0), 0u);
  EXPECT_FALSE(image.IsValid());
}

// Camera files that stop LibRaw: one whose model text overruns a buffer of LibRaw's (the C
// library's checked copy aborts inside LibRaw), one whose directory sends LibRaw reading
// through a wild pointer (a fault). The decode and the read of the preview fail instead of
// ending the program, and the next picture on the same thread decodes as before.
TEST(FuzzFindings, RawDecoderAbortOrFaultFailsOnlyThatDecode) {
  const std::filesystem::path fixtures(TAMBLET_IMAGEKIT_FIXTURES);
  std::vector<std::uint8_t> bytes;
  std::string error;
  for (const char* damaged : {"raw_model_overrun.tif", "raw_offset_wild_read.tif"}) {
    ASSERT_TRUE(ReadFileBytes(fixtures / damaged, bytes, error)) << error;
    CxImage image;
    EXPECT_FALSE(image.Decode(bytes, kFormatRaw)) << damaged;
    EXPECT_EQ(image.GetLastError(), "RAW: the decoder stopped on damaged data") << damaged;
    std::vector<std::uint8_t> preview;
    EXPECT_FALSE(ReadRawJpegPreview(bytes, preview, error)) << damaged;
    EXPECT_EQ(error, "RAW: the decoder stopped on damaged data") << damaged;

    ASSERT_TRUE(ReadFileBytes(fixtures / "cfa_32x32.dng", bytes, error)) << error;
    EXPECT_TRUE(image.Decode(bytes, kFormatRaw)) << damaged << ": " << image.GetLastError();
  }
}

}  // namespace
