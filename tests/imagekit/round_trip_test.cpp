// Every lossless writer: pixels, palette, alpha and resolution read back as written.
#include <gtest/gtest.h>

#include "imagekit/format_registry.h"
#include "tests/imagekit/test_pictures.h"

namespace {

using namespace imagekit;
using namespace imagekit_test;

// Layouts to write: 1-, 4- and 8-bit palettes, 8-bit grey, 24-bit colour, colour and grey each
// with alpha, and an 8-bit palette with a transparent index.
enum class Kind { kBits1, kBits4, kBits8, kGrey, kRgb, kRgbAlpha, kGreyAlpha, kTransparentIndex };

// One row of the table: the writer, the layout, a codec option, and which metadata that writer is
// expected to keep.
struct RoundTrip {
  const char* name;
  ImageFormat format;
  Kind kind;
  // Handed to SetCodecOption for the case's format before encoding; most cases leave it 0.
  std::uint32_t option = 0;
  // When false, resolution is not checked after reading back.
  bool keepsDpi = false;
  bool keepsPalette = false;  // same depth and the same palette entries
};

CxImage MakePicture(Kind kind) {
  // With a width of 37 and a height of 19, both odd, rows do not fill whole bytes at 1 or 4 bits,
  // nor a whole multiple of four bytes at 24 bits.
  constexpr std::uint32_t kWidth = 37, kHeight = 19;  // odd sizes catch row padding faults
  switch (kind) {
    case Kind::kBits1: return MakePalettePicture(kWidth, kHeight, 1);
    case Kind::kBits4: return MakePalettePicture(kWidth, kHeight, 4);
    case Kind::kBits8: return MakePalettePicture(kWidth, kHeight, 8);
    case Kind::kGrey: return MakeGreyPicture(kWidth, kHeight);
    case Kind::kRgb: return MakeRgbPicture(kWidth, kHeight);
    case Kind::kRgbAlpha: {
      CxImage image = MakeRgbPicture(kWidth, kHeight);
      AddAlphaRamp(image);
      return image;
    }
    case Kind::kGreyAlpha: {
      CxImage image = MakeGreyPicture(kWidth, kHeight);
      AddAlphaRamp(image);
      return image;
    }
    case Kind::kTransparentIndex: {
      CxImage image = MakePalettePicture(kWidth, kHeight, 8);
      image.SetTransIndex(5);
      return image;
    }
  }
  // No listed Kind reaches this return; it only keeps the function from ending without a value.
  return {};
}

class LosslessRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Pixels are compared as colours through GetPixelColor, so a writer that changes depth or palette
// still passes that check. keepsPalette then asks for the same depth and entries. Each case also
// decodes the same bytes a second time with format code 0.
TEST_P(LosslessRoundTrip, ReadsBackWhatWasWritten) {
  const RoundTrip& c = GetParam();
  CxImage original = MakePicture(c.kind);
  // Distinct X and Y resolutions catch a writer that swaps the two or writes one for both.
  original.SetXDPI(300);
  original.SetYDPI(150);
  original.SetCodecOption(c.option, c.format);
  const std::vector<std::uint8_t> bytes = Encoded(original, c.format);
  ASSERT_FALSE(bytes.empty());
  CxImage read = Decoded(bytes, c.format);
  EXPECT_TRUE(SamePixels(original, read));
  EXPECT_EQ(read.GetType(), c.format);
  if (c.keepsDpi) {
    EXPECT_EQ(read.GetXDPI(), 300);
    EXPECT_EQ(read.GetYDPI(), 150);
  }
  if (c.keepsPalette) {
    ASSERT_EQ(read.GetBpp(), original.GetBpp());
    EXPECT_EQ(read.GetPalette(), original.GetPalette());
  }
  // Only that an alpha channel survives is checked here, and only for the two layouts built with
  // AddAlphaRamp.
  if (c.kind == Kind::kRgbAlpha || c.kind == Kind::kGreyAlpha) {
    EXPECT_TRUE(read.AlphaIsValid());
  }
  // Code 0 finds the format by its content.
  CxImage probed;
  ASSERT_TRUE(probed.Decode(bytes, kFormatUnknown)) << probed.GetLastError();
  EXPECT_TRUE(SamePixels(original, probed));
}

// TIFF compression scheme codes from the TIFF standard, handed to the writer as its codec option.
constexpr std::uint32_t kTiffNone = 1, kTiffLzw = 5, kTiffPackBits = 32773, kTiffDeflate = 32946,
                        kTiffAdobeDeflate = 8;

// keepsPalette is false for direct-colour layouts and where a writer may change depth or entries,
// such as Tga4 and Pnm8. Their pixels must still match as colours.
const RoundTrip kCases[] = {
    {"Bmp1", kFormatBmp, Kind::kBits1, 0, true, true},
    {"Bmp4", kFormatBmp, Kind::kBits4, 0, true, true},
    {"Bmp8", kFormatBmp, Kind::kBits8, 0, true, true},
    {"BmpGrey", kFormatBmp, Kind::kGrey, 0, true, true},
    {"Bmp24", kFormatBmp, Kind::kRgb, 0, true, false},
    {"Bmp32Alpha", kFormatBmp, Kind::kRgbAlpha, 0, true, false},
    {"Png1", kFormatPng, Kind::kBits1, 0, true, true},
    {"Png4", kFormatPng, Kind::kBits4, 0, true, true},
    {"Png8", kFormatPng, Kind::kBits8, 0, true, true},
    {"PngGrey", kFormatPng, Kind::kGrey, 0, true, true},
    {"PngTransparentIndex", kFormatPng, Kind::kTransparentIndex, 0, true, true},
    {"Png24", kFormatPng, Kind::kRgb, 0, true, false},
    {"PngAlpha", kFormatPng, Kind::kRgbAlpha, 0, true, false},
    {"PngGreyAlpha", kFormatPng, Kind::kGreyAlpha, 0, true, false},
    {"PngInterlacedAlpha", kFormatPng, Kind::kRgbAlpha, 1, true, false},
    {"PngInterlaced8", kFormatPng, Kind::kBits8, 1, true, true},
    {"TiffAuto24", kFormatTiff, Kind::kRgb, 0, true, false},
    {"TiffNone24", kFormatTiff, Kind::kRgb, kTiffNone, true, false},
    {"TiffLzw8", kFormatTiff, Kind::kBits8, kTiffLzw, true, true},
    {"TiffPackBits4", kFormatTiff, Kind::kBits4, kTiffPackBits, true, true},
    {"TiffDeflateAlpha", kFormatTiff, Kind::kRgbAlpha, kTiffDeflate, true, false},
    {"TiffAdobeDeflateGrey", kFormatTiff, Kind::kGrey, kTiffAdobeDeflate, true, true},
    {"TiffLzw1", kFormatTiff, Kind::kBits1, kTiffLzw, true, true},
    {"TiffLzwGreyAlpha", kFormatTiff, Kind::kGreyAlpha, kTiffLzw, true, false},
    {"Tga8", kFormatTga, Kind::kBits8, 0, false, true},
    {"Tga4", kFormatTga, Kind::kBits4, 0, false, false},
    {"TgaGrey", kFormatTga, Kind::kGrey, 0, false, true},
    {"Tga24", kFormatTga, Kind::kRgb, 0, false, false},
    {"Tga32Alpha", kFormatTga, Kind::kRgbAlpha, 0, false, false},
    {"Pcx1", kFormatPcx, Kind::kBits1, 0, true, true},
    {"Pcx4", kFormatPcx, Kind::kBits4, 0, true, true},
    {"Pcx8", kFormatPcx, Kind::kBits8, 0, true, true},
    {"Pcx24", kFormatPcx, Kind::kRgb, 0, true, false},
    {"PnmGrey", kFormatPnm, Kind::kGrey, 0, false, true},
    {"Pnm24", kFormatPnm, Kind::kRgb, 0, false, false},
    {"Pnm8", kFormatPnm, Kind::kBits8, 0, false, false},
    {"Gif1", kFormatGif, Kind::kBits1, 0, false, true},
    {"Gif4", kFormatGif, Kind::kBits4, 0, false, true},
    {"Gif8", kFormatGif, Kind::kBits8, 0, false, true},
    {"GifTransparentIndex", kFormatGif, Kind::kTransparentIndex, 0, false, true},
    {"GifUncompressed8", kFormatGif, Kind::kBits8, 1, false, true},
    {"Jp2Rgb", kFormatJp2, Kind::kRgb, 0, false, false},
    {"Jp2Grey", kFormatJp2, Kind::kGrey, 0, false, true},
    {"Jp2Alpha", kFormatJp2, Kind::kRgbAlpha, 0, false, false},
    {"JpcRgb", kFormatJpc, Kind::kRgb, 0, false, false},
};

// Each instantiation is named after its case, so a failure reads as, for example,
// Formats/LosslessRoundTrip.ReadsBackWhatWasWritten/Png8.
INSTANTIATE_TEST_SUITE_P(Formats, LosslessRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Format codes 0 to 19 are walked, and CanEncode must be true exactly for the listed writers.
// Encoding to WBMP must fail and leave a message, and an empty picture must fail to encode at all.
TEST(WritableFormats, ExactlyTheFormatsWithAWriter) {
  for (ImageFormat code = 0; code <= 19; ++code) {
    const bool writable = code == kFormatBmp || code == kFormatGif || code == kFormatJpeg || code == kFormatPng ||
                          code == kFormatTiff || code == kFormatTga || code == kFormatPcx || code == kFormatJp2 ||
                          code == kFormatJpc || code == kFormatPnm;
    EXPECT_EQ(CanEncode(code), writable) << code;
  }
  CxImage image = MakeRgbPicture(4, 4);
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(image.Encode(bytes, kFormatWbmp));
  EXPECT_FALSE(image.GetLastError().empty());
  CxImage empty;
  EXPECT_FALSE(empty.Encode(bytes, kFormatPng));
}

}  // namespace
