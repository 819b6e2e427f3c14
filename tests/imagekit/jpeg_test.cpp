// JPEG: options of the writer, scaled decoding, density, EXIF orientation and colour spaces.
#include <gtest/gtest.h>

#include "imagekit/file_bytes.h"
#include "imagekit/formats/jpeg/exif_orientation.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;
using namespace imagekit_test;

// An APP1 segment whose EXIF block holds one orientation tag, in either byte order.
std::vector<std::uint8_t> ExifSegment(std::uint16_t orientation, bool bigEndian) {
  // The TIFF block opens with its byte-order mark, 42 and a first IFD offset of 8, then an IFD of
  // one entry: tag 0x0112 (orientation), type 3 (SHORT), count 1, each field in the chosen byte
  // order.
  std::vector<std::uint8_t> tiff = bigEndian
      ? std::vector<std::uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1}
      : std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0};
  // The entry's four-byte value field holds the SHORT in its first two bytes, in the file's byte
  // order; the six zeros are the field's padding and a zero next-IFD offset.
  if (bigEndian) {
    tiff.insert(tiff.end(), {std::uint8_t(orientation >> 8), std::uint8_t(orientation), 0, 0, 0, 0, 0, 0});
  } else {
    tiff.insert(tiff.end(), {std::uint8_t(orientation), std::uint8_t(orientation >> 8), 0, 0, 0, 0, 0, 0});
  }
  std::vector<std::uint8_t> payload{'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  // The segment length counts its own two bytes and the payload but not the marker: 6 + 18 + 8 =
  // 32 payload bytes give 34.
  const std::size_t length = payload.size() + 2;
  std::vector<std::uint8_t> segment{0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  return segment;
}

std::vector<std::uint8_t> JpegWithOrientation(std::uint16_t orientation, bool bigEndian = false) {
  CxImage picture = MakeRgbPicture(32, 16);
  std::vector<std::uint8_t> jpeg = Encoded(picture, kFormatJpeg);
  const std::vector<std::uint8_t> segment = ExifSegment(orientation, bigEndian);
  // Inserted just after the SOI marker, so the EXIF segment precedes every segment the encoder
  // wrote.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// Smooth colours, which JPEG keeps well.
CxImage MakeSmoothPicture(std::uint32_t width, std::uint32_t height) {
  CxImage image;
  image.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      image.SetPixelColor(x, y, RgbQuad{std::uint8_t(x * 3), std::uint8_t(y * 4), std::uint8_t(128 + x - y), 255});
  return image;
}

// Every option mask, including 24 (16 and 8 together), must decode within the error bound; the
// sizes for the final size check are taken from option 0 only, so both qualities are compared
// under the same coding.
TEST(JpegWriter, QualityProgressiveAndOptimisedOutputsAllDecode) {
  CxImage picture = MakeSmoothPicture(64, 48);
  std::size_t low = 0, high = 0;
  for (const std::uint8_t quality : {20, 95}) {
    for (const std::uint32_t options : {0u, 1u, 16u, 8u, 24u}) {
      picture.SetJpegQuality(quality);
      picture.SetCodecOption(options, kFormatJpeg);
      const std::vector<std::uint8_t> bytes = Encoded(picture, kFormatJpeg);
      const CxImage read = Decoded(bytes, kFormatJpeg);
      EXPECT_LT(MeanError(picture, read), quality == 95 ? 3.0 : 12.0) << int(quality) << " " << options;
      if (options == 0) (quality == 20 ? low : high) = bytes.size();
    }
  }
  EXPECT_LT(low, high);
}

TEST(JpegWriter, ProgressiveOptionWritesAProgressiveFrame) {
  CxImage picture = MakeRgbPicture(64, 48);
  auto hasMarker = [](const std::vector<std::uint8_t>& bytes, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
      if (bytes[i] == 0xFF && bytes[i + 1] == marker) return true;
    return false;
  };
  // Option 16 must write a progressive frame (SOF2, 0xFF 0xC2) and option 1 must not.
  picture.SetCodecOption(16, kFormatJpeg);
  EXPECT_TRUE(hasMarker(Encoded(picture, kFormatJpeg), 0xC2));
  picture.SetCodecOption(1, kFormatJpeg);
  EXPECT_FALSE(hasMarker(Encoded(picture, kFormatJpeg), 0xC2));
  // Option 8 must give a smaller file than option 1; the quality is set before both encodes, so
  // they differ only in the option.
  picture.SetCodecOption(8, kFormatJpeg);
  picture.SetJpegQuality(90);
  const std::size_t optimised = Encoded(picture, kFormatJpeg).size();
  picture.SetCodecOption(1, kFormatJpeg);
  EXPECT_LT(optimised, Encoded(picture, kFormatJpeg).size());
}

TEST(JpegReader, ScaledDecodeShrinksByTheRequestedFactor) {
  CxImage picture = MakeRgbPicture(200, 120);
  const std::vector<std::uint8_t> bytes = Encoded(picture, kFormatJpeg);
  struct Case {
    std::uint8_t scale;
    std::uint32_t width, height;
  };
  // Widths and heights divide exactly: 200 / 8 = 25, 120 / 8 = 15; a scale of 3 decodes at full
  // size.
  for (const Case& c : {Case{1, 200, 120}, Case{2, 100, 60}, Case{4, 50, 30}, Case{8, 25, 15}, Case{3, 200, 120}}) {
    CxImage read;
    read.SetJpegScale(c.scale);
    ASSERT_TRUE(read.Decode(bytes, kFormatJpeg)) << read.GetLastError();
    EXPECT_EQ(read.GetWidth(), c.width) << int(c.scale);
    EXPECT_EQ(read.GetHeight(), c.height) << int(c.scale);
  }
}

TEST(JpegReader, DensityBecomesTheResolutionAndGreyStaysGrey) {
  CxImage grey = MakeGreyPicture(16, 16);
  grey.SetXDPI(300);
  grey.SetYDPI(200);
  // The density written from the set DPI must come back as the read image's resolution.
  const CxImage read = Decoded(Encoded(grey, kFormatJpeg), kFormatJpeg);
  EXPECT_EQ(read.GetXDPI(), 300);
  EXPECT_EQ(read.GetYDPI(), 200);
  EXPECT_TRUE(read.IsGrayScale());
  EXPECT_LT(MeanError(grey, read), 3.0);
}

TEST(JpegReader, OrientationTagIsReadInBothByteOrders) {
  for (const bool big : {false, true}) {
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
      const CxImage read = Decoded(JpegWithOrientation(orientation, big), kFormatJpeg);
      EXPECT_EQ(read.GetExifOrientation(), orientation) << big;
    }
  }
  // Out of range values and a JPEG without EXIF give 0.
  EXPECT_EQ(Decoded(JpegWithOrientation(9), kFormatJpeg).GetExifOrientation(), 0);
  CxImage plain = MakeRgbPicture(8, 8);
  EXPECT_EQ(Decoded(Encoded(plain, kFormatJpeg), kFormatJpeg).GetExifOrientation(), 0);
}

TEST(JpegReader, ExifParserRefusesDamagedBlocks) {
  std::vector<std::uint8_t> segment = ExifSegment(6, false);
  // The payload skips the marker and length, so it starts at "Exif\0\0" as the parser expects.
  const ByteSpan payload(segment.data() + 4, segment.size() - 4);
  EXPECT_EQ(ExifOrientationFromApp1(payload), 6);
  // The value field starts 24 bytes in (6 + 8 header + 2 count + 12 entry bytes before it), so
  // every prefix shorter than 24 ends before the value and must give 0.
  for (std::size_t cut = 0; cut < payload.size() - 8; ++cut)
    EXPECT_EQ(ExifOrientationFromApp1(payload.first(cut)), 0) << cut;
  // Byte 14 of the segment is byte 4 of the TIFF block, the low byte of the little-endian first
  // IFD offset, which becomes 255, past the 26-byte block.
  segment[4 + 6 + 4] = 0xFF;  // first IFD offset far outside the block
  EXPECT_EQ(ExifOrientationFromApp1(payload), 0);
}

TEST(JpegLoad, OrientationIsTakenWithCodeThreeOnlyAndSourcePathIsKept) {
  testsupport::ScratchFolder scratch;
  const auto path = scratch.path() / "turned.jpg";
  std::string error;
  ASSERT_TRUE(WriteFileBytes(path, JpegWithOrientation(6), error)) << error;

  CxImage withCode;
  ASSERT_TRUE(withCode.Load(path, kFormatJpeg));
  EXPECT_EQ(withCode.GetExifOrientation(), 6);
  EXPECT_EQ(withCode.GetSourcePath(), path);

  // An orientation of 3 set before a load that probes the format must survive the load, while the
  // type is still found to be JPEG.
  CxImage probing;
  probing.SetExifOrientation(3);
  ASSERT_TRUE(probing.Load(path, kFormatUnknown));
  EXPECT_EQ(probing.GetType(), kFormatJpeg);
  EXPECT_EQ(probing.GetExifOrientation(), 3);
}

TEST(JpegReader, TruncatedFileFailsWithAMessage) {
  CxImage picture = MakeRgbPicture(64, 64);
  const std::vector<std::uint8_t> bytes = Encoded(picture, kFormatJpeg);
  // Three bytes, a hundred, half, and all but the last three (the end marker and one picture
  // byte): each must fail, leave the image invalid and name JPEG in its error.
  for (const std::size_t keep : {std::size_t{3}, std::size_t{100}, bytes.size() / 2, bytes.size() - 3}) {
    CxImage read;
    EXPECT_FALSE(read.Decode(std::span(bytes).first(keep), kFormatJpeg)) << keep;
    EXPECT_NE(read.GetLastError().find("JPEG"), std::string::npos) << read.GetLastError();
    EXPECT_FALSE(read.IsValid());
  }
}

}  // namespace
