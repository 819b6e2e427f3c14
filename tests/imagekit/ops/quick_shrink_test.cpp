/*
 * Tests QIShrink, which shrinks by averaging whole cells of source pixels. It checks exact cell
 * means including alpha, palette handling with and without a separate destination, and refusal of
 * sizes that are not a reduction or not positive.
 */
#include "imagekit/ops/quick_shrink.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/imagekit/ops/pixel_lists.h"
#include "tests/imagekit/test_pictures.h"

namespace {

using imagekit_test::Colours;
using imagekit_test::MakeRgb;

// Helper for an equal-channel colour with an optional opacity.
RgbQuad Grey(std::uint8_t level, std::uint8_t alpha = 255) { return RgbQuad{level, level, level, alpha}; }

TEST(QIShrink, EachPixelIsTheMeanOfItsCell) {
  // 5 columns into 2 cells: columns 0-1 and 2-4; 2 rows into 1.
  CxImage image = MakeRgb(5,
                          {Grey(0, 0), Grey(10, 100), Grey(20, 255), Grey(30, 255), Grey(40, 255),  //
                           Grey(1, 0), Grey(11, 100), Grey(21, 255), Grey(31, 255), Grey(41, 254)},
                          true);
  // The alpha means are (0 + 100 + 0 + 100) / 4 = 50 and (5 x 255 + 254) / 6 = 254.83, which
  // rounds to 255.
  ASSERT_TRUE(imagekit::QIShrink(image, 2, 1));
  // (0 + 10 + 1 + 11) / 4 = 5.5 rounds up; (20 + 30 + 40 + 21 + 31 + 41) / 6 = 30.5 likewise.
  EXPECT_EQ(Colours(image), (std::vector<RgbQuad>{Grey(6, 50), Grey(31, 255)}));
}

// With a destination and the flag true, the result goes to 24 bits and the source keeps its size.
// Shrinking in place keeps 8 bits and the same palette.
TEST(QIShrink, PalettedPicturesKeepOrLeaveTheirPalette) {
  CxImage keep = imagekit_test::MakePalettePicture(16, 8, 8);
  const std::vector<RgbQuad> palette = keep.GetPalette();
  CxImage changed;
  ASSERT_TRUE(imagekit::QIShrink(keep, 4, 2, &changed, true));
  EXPECT_EQ(changed.GetBpp(), 24u);
  EXPECT_EQ(keep.GetWidth(), 16u) << "the source stays with a destination";
  ASSERT_TRUE(imagekit::QIShrink(keep, 4, 2));
  EXPECT_EQ(keep.GetBpp(), 8u);
  EXPECT_EQ(keep.GetPalette(), palette);
  // A cell of one colour keeps its exact entry.
  CxImage solid;
  ASSERT_TRUE(solid.Create(6, 6, 4));
  solid.SetPalette(std::vector<RgbQuad>{{0, 0, 0, 255}, {200, 10, 10, 255}, {10, 200, 10, 255}});
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 6; ++x) solid.SetPixelIndex(x, y, x < 3 ? 1 : 2);
  }
  // Each 3 x 3 cell holds one index, so its mean is exactly that entry's colour and the index
  // comes back unchanged.
  ASSERT_TRUE(imagekit::QIShrink(solid, 2, 2));
  EXPECT_EQ(solid.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(solid.GetPixelIndex(1, 1), 2);
}

// 9 x 4 is wider and 4 x 7 taller than 8 x 6, while 0 and -1 are not sizes. Each is refused with
// the width unchanged. Shrinking to the same size is accepted, and a grey picture stays grey after
// an uneven shrink.
TEST(QIShrink, RefusesToEnlarge) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{9, 4}, {4, 7}, {0, 3}, {3, -1}}) {
    CxImage image = imagekit_test::MakeRgbPicture(8, 6);
    EXPECT_FALSE(imagekit::QIShrink(image, width, height)) << width << "x" << height;
    EXPECT_EQ(image.GetWidth(), 8u);
  }
  CxImage grey = imagekit_test::MakeGreyPicture(300, 200);
  ASSERT_TRUE(imagekit::QIShrink(grey, 300, 200));
  ASSERT_TRUE(imagekit::QIShrink(grey, 77, 51));
  EXPECT_TRUE(grey.IsGrayScale());
}

}  // namespace
