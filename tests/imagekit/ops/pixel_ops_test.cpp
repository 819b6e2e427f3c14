/*
 * Tests crop and expand, greyscale conversion, depth increase, alpha filling and histogram
 * stretching on pictures of a few pixels. Each picture is built from a list of colours or indices
 * and read back through Colours. Where a case runs at several depths, the paletted and 24-bit
 * pictures show the same colours and must give the same list. Refusals are checked to leave the
 * pixels and an error message behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imagekit/ops/alpha.h"
#include "imagekit/ops/colour_depth.h"
#include "imagekit/ops/crop.h"
#include "imagekit/ops/histogram.h"
#include "tests/imagekit/ops/pixel_lists.h"

namespace {

using imagekit_test::Colours;
using imagekit_test::MakeRgb;

// A paletted picture from indices listed top row first.
CxImage MakeIndexed(std::uint32_t width, unsigned bpp, const std::vector<RgbQuad>& palette,
                    const std::vector<std::uint8_t>& indices) {
  // The palette is set before the indices, so each index names a known entry.
  CxImage image;
  EXPECT_TRUE(image.Create(width, static_cast<std::uint32_t>(indices.size() / width), bpp));
  image.SetPalette(palette);
  for (std::size_t i = 0; i < indices.size(); ++i) image.SetPixelIndex(i % width, i / width, indices[i]);
  return image;
}

using imagekit_test::kBlack, imagekit_test::kBlue, imagekit_test::kGreen, imagekit_test::kRed,
    imagekit_test::kWhite;

// Crop takes left, top, right, bottom with the right and bottom ends excluded: (1, 0, 3, 1) keeps
// columns 1 and 2 of row 0, which are green and blue. A rectangle reaching past the picture is
// clipped: (-5, 1, 99, 9) leaves row 1 whole. Expand(1, 0, 0, 1) adds one white column on the left
// and one white row at the bottom, giving 4 x 3.
TEST(CropAndExpand, KeepExactlyTheRectangleOrAddTheBorder) {
  const std::vector<RgbQuad> palette = {kBlack, kRed, kGreen, kBlue};
  struct Case {
    const char* name;
    bool (*operation)(CxImage&);
    std::uint32_t width;
    std::vector<RgbQuad> colours;
  };
  const std::vector<Case> cases = {
      {"inner crop", [](CxImage& i) { return imagekit::Crop(i, 1, 0, 3, 1); }, 2, {kGreen, kBlue}},
      {"crop clipped to the picture", [](CxImage& i) { return imagekit::Crop(i, -5, 1, 99, 9); }, 3,
       {kBlue, kRed, kGreen}},
      {"expand", [](CxImage& i) { return imagekit::Expand(i, 1, 0, 0, 1, kWhite); }, 4,
       {kWhite, kRed, kGreen, kBlue, kWhite, kBlue, kRed, kGreen, kWhite, kWhite, kWhite, kWhite}},
  };
  for (unsigned bpp : {4u, 8u, 24u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bpp) + " bits");
      // 3 x 2: red green blue / blue red green; white is the palette's nearest to white.
      std::vector<RgbQuad> withWhite = palette;
      // White is added to the palette as entry 4, so Expand's white border has an exact entry in
      // the paletted pictures.
      withWhite.push_back(kWhite);
      // Indices 1, 2 and 3 name red, green and blue, matching the 24-bit list.
      CxImage image = bpp == 24 ? MakeRgb(3, {kRed, kGreen, kBlue, kBlue, kRed, kGreen})
                                : MakeIndexed(3, bpp, withWhite, {1, 2, 3, 3, 1, 2});
      ASSERT_TRUE(c.operation(image));
      EXPECT_EQ(image.GetBpp(), bpp);
      EXPECT_EQ(image.GetWidth(), c.width);
      EXPECT_EQ(Colours(image), c.colours);
    }
  }
}

// Crop at column 2 of a 2-wide picture lies wholly outside it, and (1, 1, 1, 2) has no width.
// Borders of 0xFFFFFFFF on both sides would overflow a 32-bit width, and 70000 is refused as too
// large. After all four refusals an error text is set and the pixels are untouched.
TEST(CropAndExpand, RefuseOffPictureRectanglesAndHugeBordersLeavingThePicture) {
  CxImage image = MakeRgb(2, {kRed, kGreen, kBlue, kWhite});
  EXPECT_FALSE(imagekit::Crop(image, 2, 0, 5, 2));
  EXPECT_FALSE(imagekit::Crop(image, 1, 1, 1, 2));
  EXPECT_FALSE(imagekit::Expand(image, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, kWhite));
  EXPECT_FALSE(imagekit::Expand(image, 70000, 0, 0, 0, kWhite));
  EXPECT_FALSE(image.GetLastError().empty());
  EXPECT_EQ(Colours(image), (std::vector<RgbQuad>{kRed, kGreen, kBlue, kWhite}));
}

// A clear border colour on a picture without alpha creates an alpha plane. The old pixels read
// back opaque and the new column reads as zero. The crop then keeps the column whose alpha was set
// to 77 together with that alpha.
TEST(CropAndExpand, CarryTheAlphaPlaneAndGiveAClearBorderOne) {
  CxImage image = MakeRgb(2, {kRed, kGreen});
  ASSERT_TRUE(imagekit::Expand(image, 0, 0, 1, 0, RgbQuad{0, 0, 0, 0}));
  ASSERT_TRUE(image.AlphaIsValid());
  EXPECT_EQ(Colours(image), (std::vector<RgbQuad>{kRed, kGreen, RgbQuad{0, 0, 0, 0}}));
  image.GetAlphaRow(0)[1] = 77;
  ASSERT_TRUE(imagekit::Crop(image, 1, 0, 2, 1));
  EXPECT_EQ(Colours(image), (std::vector<RgbQuad>{RgbQuad{0, 150, 0, 77}}));
}

// Grey levels are 0.299 R + 0.587 G + 0.114 B rounded to nearest. White stays 255, and an existing
// alpha value is kept.
TEST(GrayScale, WeighsRedGreenAndBlue) {
  CxImage rgb = MakeRgb(4, {kRed, kGreen, kBlue, kWhite});
  rgb.AlphaCreate();
  rgb.GetAlphaRow(0)[3] = 9;
  ASSERT_TRUE(imagekit::GrayScale(rgb));
  EXPECT_TRUE(rgb.IsGrayScale());
  EXPECT_EQ(rgb.GetRow(0)[0], 60);  // 0.299 x 200 = 59.8
  EXPECT_EQ(rgb.GetRow(0)[1], 88);  // 0.587 x 150 = 88.05
  EXPECT_EQ(rgb.GetRow(0)[2], 11);  // 0.114 x 100 = 11.4
  EXPECT_EQ(rgb.GetRow(0)[3], 255);
  EXPECT_EQ(rgb.GetAlphaRow(0)[3], 9);

  // For a paletted picture, only the palette entries turn grey. The depth, the indices, each
  // entry's alpha (here 40) and the transparent index all stay.
  CxImage indexed = MakeIndexed(2, 4, {kRed, RgbQuad{0, 150, 0, 40}}, {1, 0});
  indexed.SetTransIndex(0);
  ASSERT_TRUE(imagekit::GrayScale(indexed));
  EXPECT_EQ(indexed.GetBpp(), 4u);
  EXPECT_EQ(indexed.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(indexed.GetPalette()[0], (RgbQuad{60, 60, 60, 255}));
  EXPECT_EQ(indexed.GetPalette()[1], (RgbQuad{88, 88, 88, 40}));
  EXPECT_EQ(indexed.GetTransIndex(), 0);
}

// Going from 1 to 4 bits keeps each colour, including the palette alpha of 40. Going to 24 bits
// turns transparent index 0 into zero opacity and the entry alpha into the plane, and resets the
// index to -1. An all-opaque palette gives no plane. The same depth succeeds as a no-op, while a
// lower depth and 32 bits are refused.
TEST(IncreaseBpp, KeepsEveryColourAndMovesPaletteTransparencyIntoTheAlphaPlane) {
  CxImage image = MakeIndexed(3, 1, {kRed, RgbQuad{0, 150, 0, 40}}, {0, 1, 1});
  ASSERT_TRUE(imagekit::IncreaseBpp(image, 4));
  EXPECT_EQ(image.GetBpp(), 4u);
  EXPECT_EQ(Colours(image), (std::vector<RgbQuad>{kRed, RgbQuad{0, 150, 0, 40}, RgbQuad{0, 150, 0, 40}}));
  image.SetTransIndex(0);
  ASSERT_TRUE(imagekit::IncreaseBpp(image, 24));
  EXPECT_EQ(image.GetBpp(), 24u);
  EXPECT_EQ(image.GetTransIndex(), -1);
  const RgbQuad clearRed{200, 0, 0, 0}, faintGreen{0, 150, 0, 40};
  EXPECT_EQ(Colours(image), (std::vector<RgbQuad>{clearRed, faintGreen, faintGreen}));

  CxImage opaque = MakeIndexed(1, 8, {kBlue}, {0});
  ASSERT_TRUE(imagekit::IncreaseBpp(opaque, 24));
  EXPECT_FALSE(opaque.AlphaIsValid());
  EXPECT_EQ(Colours(opaque), (std::vector<RgbQuad>{kBlue}));
  EXPECT_TRUE(imagekit::IncreaseBpp(opaque, 24));
  EXPECT_FALSE(imagekit::IncreaseBpp(opaque, 8));
  EXPECT_FALSE(imagekit::IncreaseBpp(opaque, 32));
}

// The picture is made without alpha, so AlphaSet creates the plane before filling it. A second
// call overwrites a changed value. An empty picture is refused.
TEST(AlphaSet, ReplacesEveryValue) {
  CxImage image = MakeRgb(2, {kRed, kGreen});
  ASSERT_TRUE(imagekit::AlphaSet(image, 204));
  EXPECT_EQ(image.GetAlphaRow(0)[0], 204);
  image.GetAlphaRow(0)[1] = 3;
  ASSERT_TRUE(imagekit::AlphaSet(image, 0));
  EXPECT_EQ(image.GetAlphaRow(0)[0], 0);
  EXPECT_EQ(image.GetAlphaRow(0)[1], 0);
  CxImage empty;
  EXPECT_FALSE(imagekit::AlphaSet(empty, 1));
}

// With method 0, one range of 50..150 spans all channels: 50 gives 0, 150 gives 255, and 100 gives
// (100 - 50) x 255 / 100 = 127.5, rounded to 128. With method 1, each channel has its own range
// (red 50..100, green 100..110, blue 150..151), so the lower pixel goes to 0 and the higher to
// 255. A single level has a range of zero and is left unchanged.
TEST(HistogramStretch, SpreadsLevelsOverTheFullRange) {
  struct Case {
    int method;
    std::vector<RgbQuad> before, after;
  };
  const std::vector<Case> cases = {
      // One range over all channels (50..150): hues keep their proportions.
      {0, {{50, 100, 150}, {100, 100, 100}}, {{0, 128, 255}, {128, 128, 128}}},
      // Each channel its own range.
      {1, {{50, 100, 150}, {100, 110, 151}}, {{0, 0, 0}, {255, 255, 255}}},
      // A single level has nothing to stretch.
      {0, {{90, 90, 90}, {90, 90, 90}}, {{90, 90, 90}, {90, 90, 90}}},
  };
  for (const Case& c : cases) {
    CxImage rgb = MakeRgb(2, c.before);
    ASSERT_TRUE(imagekit::HistogramStretch(rgb, c.method));
    EXPECT_EQ(Colours(rgb), c.after) << "24 bits, method " << c.method;
    // Paletted: an unused white entry takes no part in the range.
    std::vector<RgbQuad> palette = c.before;
    // The extra white entry is never indexed. If it counted, the range would reach 255 and the
    // expected colours would differ.
    palette.push_back(kWhite);
    CxImage indexed = MakeIndexed(2, 4, palette, {0, 1});
    ASSERT_TRUE(imagekit::HistogramStretch(indexed, c.method));
    EXPECT_EQ(Colours(indexed), c.after) << "4 bits, method " << c.method;
  }
  CxImage image = MakeRgb(1, {kRed});
  // Method 7 is outside the accepted methods and is refused.
  EXPECT_FALSE(imagekit::HistogramStretch(image, 7));
}

}  // namespace
