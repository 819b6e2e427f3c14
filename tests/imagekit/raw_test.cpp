// Camera RAW through LibRaw, and LibRaw's bitmaps written as PNM files.
#include <libraw/libraw.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "imagekit/file_bytes.h"
#include "imagekit/formats/raw/raw_input.h"
#include "imagekit/raw_ppm_file.h"
#include "imagekit/raw_preview.h"
#include "tests/imagekit/dng_test_file.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;

// A 32 x 32 uncompressed DNG with an RGGB colour filter, kept beside this test.
const std::filesystem::path kDng = std::filesystem::path(TAMBLET_IMAGEKIT_FIXTURES) / "cfa_32x32.dng";

TEST(RawReader, DevelopsACameraFileIntoA24BitPicture) {
  CxImage image;
  ASSERT_TRUE(image.Load(kDng, kFormatRaw)) << image.GetLastError();
  EXPECT_EQ(image.GetType(), kFormatRaw);
  EXPECT_EQ(image.GetBpp(), 24u);
  EXPECT_EQ(image.GetWidth(), 32u);
  EXPECT_EQ(image.GetHeight(), 32u);
  EXPECT_EQ(image.GetSourcePath(), kDng);
}

TEST(RawReader, NonCameraBytesFailWithLibRawsMessage) {
  CxImage picture = imagekit_test::MakeRgbPicture(8, 8);
  std::vector<std::uint8_t> bytes = imagekit_test::Encoded(picture, kFormatPng);
  CxImage image;
  EXPECT_FALSE(image.Decode(bytes, kFormatRaw));
  EXPECT_EQ(image.GetLastError().rfind("RAW: ", 0), 0u) << image.GetLastError();
}

// A camera file cut anywhere in its sensor data is refused, and not read as the TIFF picture
// its first directory (the preview) also is.
TEST(RawReader, ACutCameraFileIsRefusedNotReadAsItsPreview) {
  testsupport::ScratchFolder scratch;
  const imagekit_test::DngTestFile dng = imagekit_test::CameraFileWithPreview(160, 120);
  CxImage whole;
  ASSERT_TRUE(whole.Load(imagekit_test::WriteTestFile(scratch.path(), "whole.dng", dng.bytes), kFormatRaw))
      << whole.GetLastError();
  EXPECT_EQ(whole.GetType(), kFormatRaw);
  EXPECT_EQ(whole.GetWidth(), 160u);
  for (const std::size_t size : {dng.bytes.size() / 2, dng.bytes.size() - 1}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> cut(dng.bytes.begin(), dng.bytes.begin() + static_cast<std::ptrdiff_t>(size));
    CxImage image;
    EXPECT_FALSE(image.Load(imagekit_test::WriteTestFile(scratch.path(), "cut.dng", cut), kFormatRaw));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetLastError(), "RAW: the file is truncated or damaged");
  }
}

// The preview is read without the sensor data, but not from a file that lacks some of them.
TEST(RawPreview, IsReadFromAWholeFileAndRefusedWhenTheSensorDataAreCut) {
  const imagekit_test::DngTestFile dng = imagekit_test::CameraFileWithPreview(160, 120);
  CxImage preview;
  std::string error;
  ASSERT_TRUE(DecodeRawPreview(dng.bytes, preview, error)) << error;
  EXPECT_EQ(preview.GetWidth(), imagekit_test::kDngPreviewWidth);
  EXPECT_EQ(preview.GetHeight(), imagekit_test::kDngPreviewHeight);
  const RgbQuad colour = preview.GetPixelColor(5, 5);
  EXPECT_EQ(colour.g, imagekit_test::kDngPreviewColour.g);

  for (const std::size_t size : {dng.sensorDataOffset, dng.bytes.size() / 2, dng.bytes.size() - 1}) {
    SCOPED_TRACE(size);
    CxImage cut;
    EXPECT_FALSE(DecodeRawPreview(ByteSpan(dng.bytes).first(size), cut, error));
    EXPECT_EQ(error, "RAW: the file is truncated or damaged");
  }
}

// LibRaw's reads of a file in memory: whole items only, as fread counts them, and the bytes
// asked for past the end beyond a bit reader's look-ahead count the file as cut.
TEST(RawInput, CountsWholeItemsAndTheBytesAskedForPastTheEnd) {
  const std::vector<std::uint8_t> bytes(9, 7);
  RawInput input(bytes);
  std::uint16_t samples[8] = {};
  EXPECT_EQ(input.read(samples, 2, 5), 4);  // one byte short of five samples
  EXPECT_FALSE(input.RanPastEnd());
  for (std::uint64_t i = 1; i < RawInput::kLookAheadBytes; ++i) EXPECT_EQ(input.get_char(), -1);
  EXPECT_FALSE(input.RanPastEnd());  // as far past the end as a bit reader looks ahead
  EXPECT_EQ(input.read(samples, 2, 1), 0);
  EXPECT_TRUE(input.RanPastEnd());
  input.StartCounting();
  EXPECT_FALSE(input.RanPastEnd());
}

// A LibRaw in-memory image with the given header and data, freed with std::free.
std::unique_ptr<libraw_processed_image_t, void (*)(void*)> MemoryImage(LibRaw_image_formats type, int width, int height,
                                                                        int colors, int bits,
                                                                        const std::vector<std::uint8_t>& data) {
  auto* image = static_cast<libraw_processed_image_t*>(std::calloc(1, sizeof(libraw_processed_image_t) + data.size()));
  image->type = type;
  image->width = static_cast<ushort>(width);
  image->height = static_cast<ushort>(height);
  image->colors = static_cast<ushort>(colors);
  image->bits = static_cast<ushort>(bits);
  image->data_size = static_cast<unsigned>(data.size());
  std::memcpy(image->data, data.data(), data.size());
  return {image, std::free};
}

std::string FileText(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(path, bytes, error)) return "<missing>";
  return std::string(bytes.begin(), bytes.end());
}

TEST(WritePpmFile, OneColourEightBitsIsAP5File) {
  testsupport::ScratchFolder scratch;
  const auto path = scratch.path() / "grey.pgm";
  const std::vector<std::uint8_t> samples{1, 2, 3, 4, 5, 6, 7, 8};
  auto image = MemoryImage(LIBRAW_IMAGE_BITMAP, 4, 2, 1, 8, samples);
  WritePpmFile(image.get(), path);
  EXPECT_EQ(FileText(path), std::string("P5\n4 2\n255\n") + std::string(samples.begin(), samples.end()));
  CxImage read;
  ASSERT_TRUE(read.Load(path, kFormatPnm));
  EXPECT_EQ(read.GetPixelIndex(3, 1), 8);
}

TEST(WritePpmFile, SixteenBitSamplesAreWrittenHighByteFirst) {
  testsupport::ScratchFolder scratch;
  const auto path = scratch.path() / "colour.ppm";
  std::vector<std::uint8_t> samples(6);
  const std::uint16_t values[3] = {0x1234, 0xABCD, 0x00FF};
  std::memcpy(samples.data(), values, sizeof values);
  auto image = MemoryImage(LIBRAW_IMAGE_BITMAP, 1, 1, 3, 16, samples);
  WritePpmFile(image.get(), path);
  EXPECT_EQ(FileText(path), std::string("P6\n1 1\n65535\n") + std::string("\x12\x34\xAB\xCD\x00\xFF", 6));
}

TEST(WritePpmFile, JpegImagesAndOtherColourCountsWriteNothing) {
  testsupport::ScratchFolder scratch;
  const auto jpeg = scratch.path() / "thumb.ppm";
  WritePpmFile(MemoryImage(LIBRAW_IMAGE_JPEG, 1, 1, 3, 8, {0xFF, 0xD8, 0xFF}).get(), jpeg);
  EXPECT_FALSE(std::filesystem::exists(jpeg));
  const auto twoColours = scratch.path() / "two.ppm";
  WritePpmFile(MemoryImage(LIBRAW_IMAGE_BITMAP, 1, 1, 2, 8, {1, 2}).get(), twoColours);
  EXPECT_FALSE(std::filesystem::exists(twoColours));
  WritePpmFile(nullptr, jpeg);
  EXPECT_FALSE(std::filesystem::exists(jpeg));
}

}  // namespace
