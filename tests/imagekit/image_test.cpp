/*
 * Tests CxImage on its own: which sizes Create accepts and how it packs rows and seeds palettes,
 * index and colour access at 1, 4 and 8 bits, where opacity comes from, what Copy and Transfer
 * carry over, and per-format codec options. Pictures come from MakePalettePicture and
 * MakeRgbPicture, whose index pattern the pixel tests rely on.
 */
#include "imagekit/image.h"

#include <gtest/gtest.h>

#include "tests/imagekit/test_pictures.h"

namespace {

using imagekit_test::MakePalettePicture;
using imagekit_test::MakeRgbPicture;

TEST(CxImageCreate, RefusesHugeAndEmptySizesBeforeAllocating) {
  CxImage image;
  EXPECT_FALSE(image.Create(100000, 100000, 24));
  EXPECT_NE(image.GetLastError().find("too large"), std::string::npos) << image.GetLastError();
  // 65535 x 65535 is about 4.3 billion pixels, so it is refused by area. A zero side and the
  // 16-bit depth are refused too, and after every failure the image is left invalid.
  EXPECT_FALSE(image.Create(65535, 65535, 8));  // each side allowed, the area is not
  EXPECT_FALSE(image.Create(0, 10, 8));
  EXPECT_FALSE(image.Create(10, 10, 16));
  EXPECT_FALSE(image.IsValid());
}

TEST(CxImageCreate, PacksRowsAndStartsWithAGreyOrBlackAndWhitePalette) {
  struct Case {
    unsigned bpp;
    std::size_t rowBytes;
    std::size_t paletteSize;
  };
  // Width 9: 9 bits take 2 bytes at 1 bpp, 36 bits take 5 bytes at 4 bpp, then 9 and 27. So rows
  // are packed to whole bytes with no 4-byte padding. The palette has 2^bpp entries, and none at
  // 24 bpp.
  for (const Case& c : {Case{1, 2, 2}, Case{4, 5, 16}, Case{8, 9, 256}, Case{24, 27, 0}}) {
    CxImage image;
    ASSERT_TRUE(image.Create(9, 3, c.bpp));
    EXPECT_EQ(image.GetRowBytes(), c.rowBytes) << c.bpp;
    EXPECT_EQ(image.GetPalette().size(), c.paletteSize) << c.bpp;
    if (c.paletteSize > 0) {
      // Palettes start black and end white; for 1 bpp these are the only two entries.
      EXPECT_EQ(image.GetPalette().front(), (RgbQuad{0, 0, 0, 255}));
      EXPECT_EQ(image.GetPalette().back(), (RgbQuad{255, 255, 255, 255}));
    }
  }
}

TEST(CxImagePixels, IndicesOfEveryDepthStayInTheirOwnBits) {
  for (unsigned bpp : {1u, 4u, 8u}) {
    // Width 13 is not a multiple of 8, so rows end mid-byte at 1 and 4 bpp. Expected index (x+3y)
    // mod 2^bpp, e.g. at 1 bpp (2,1) gives 5 mod 2 = 1.
    CxImage image = MakePalettePicture(13, 5, bpp);
    const unsigned entries = 1u << bpp;
    for (std::uint32_t y = 0; y < 5; ++y)
      for (std::uint32_t x = 0; x < 13; ++x)
        ASSERT_EQ(image.GetPixelIndex(x, y), (x + 3 * y) % entries) << bpp << " at " << x << "," << y;
    EXPECT_EQ(image.GetPixelColor(1, 0), image.GetPalette()[1 % entries]);
    // A coordinate outside the picture reads as 0 rather than failing.
    EXPECT_EQ(image.GetPixelIndex(13, 0), 0) << "outside the picture";
  }
}

TEST(CxImagePixels, OpacityComesFromAlphaPlaneOrTransparentIndex) {
  CxImage paletted = MakePalettePicture(4, 1, 8);
  // At 8 bpp the pattern puts index 2 at (2,0), so that pixel's opacity is 0 and its neighbours
  // stay 255.
  paletted.SetTransIndex(2);
  std::uint8_t opacity[4];
  paletted.GetOpacityRow(0, opacity);
  EXPECT_EQ(opacity[2], 0);
  EXPECT_EQ(opacity[1], 255);
  EXPECT_TRUE(paletted.HasTransparency());

  CxImage rgb = MakeRgbPicture(4, 1);
  EXPECT_FALSE(rgb.HasTransparency());
  rgb.AlphaCreate();
  // After AlphaCreate the alpha row is writable, and both GetOpacityRow and the pixel's colour
  // report the value set here.
  rgb.GetAlphaRow(0)[3] = 10;
  rgb.GetOpacityRow(0, opacity);
  EXPECT_EQ(opacity[3], 10);
  EXPECT_EQ(rgb.GetPixelColor(3, 0).a, 10);

  std::uint8_t row[12];
  rgb.GetRgbRow(0, row);
  // GetRgbRow gives 3 bytes per pixel, so pixel 3 starts at byte 9.
  EXPECT_EQ(row[9], rgb.GetPixelColor(3, 0).r);
}

TEST(CxImageCopy, CopyKeepsOrientationButNotSourcePathAndTransferMovesNeither) {
  CxImage source = MakeRgbPicture(3, 2);
  source.SetSourcePath("/pictures/a.jpg");
  source.SetExifOrientation(6);
  source.SetXDPI(300);
  source.SetCodecOption(5, imagekit::kFormatTiff);

  CxImage copy;
  // Copy carries pixels, orientation, DPI and codec options but leaves the source path empty.
  copy.Copy(source);
  EXPECT_EQ(copy.GetExifOrientation(), 6);
  EXPECT_TRUE(copy.GetSourcePath().empty());
  EXPECT_EQ(copy.GetXDPI(), 300);
  EXPECT_EQ(copy.GetCodecOption(imagekit::kFormatTiff), 5u);
  EXPECT_TRUE(imagekit_test::SamePixels(source, copy));

  CxImage target;
  target.SetSourcePath("/pictures/target.png");
  // Transfer leaves the source invalid and the target keeps its own source path, while orientation
  // goes back to 1.
  target.Transfer(source);
  EXPECT_FALSE(source.IsValid());
  EXPECT_EQ(target.GetWidth(), 3u);
  EXPECT_EQ(target.GetXDPI(), 300);
  EXPECT_EQ(target.GetExifOrientation(), 1);
  EXPECT_EQ(target.GetSourcePath(), "/pictures/target.png");
}

TEST(CxImageOptions, CodecOptionsAreKeptPerFormatAndUnknownCodesAreIgnored) {
  CxImage image;
  image.SetCodecOption(16 | 8, imagekit::kFormatJpeg);
  image.SetCodecOption(1, imagekit::kFormatPng);
  image.SetCodecOption(7, 99);
  // 16|8 is 24, kept for JPEG only. Format code 99 is not stored, so it reads back as 0; quality
  // and orientation keep their defaults of 90 and 1.
  EXPECT_EQ(image.GetCodecOption(imagekit::kFormatJpeg), 24u);
  EXPECT_EQ(image.GetCodecOption(imagekit::kFormatPng), 1u);
  EXPECT_EQ(image.GetCodecOption(99), 0u);
  EXPECT_EQ(image.GetJpegQuality(), 90);
  EXPECT_EQ(image.GetExifOrientation(), 1);
}

}  // namespace
