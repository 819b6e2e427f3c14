/*
 * Tests Thumbnail, which fits a picture into a fixed box, centres it and fills the rest with a
 * background colour; a picture already smaller than the box is not enlarged. Results are checked
 * pixel by pixel against the rectangle the picture should cover, along with depth, alpha and the
 * failure cases.
 */
#include "imagekit/ops/thumbnail.h"

#include <gtest/gtest.h>

#include "tests/imagekit/test_pictures.h"

namespace {

const RgbQuad kWhite{255, 255, 255, 255};

TEST(Thumbnail, LargePicturesShrinkToFitAndSitCentred) {
  struct Case {
    std::uint32_t width, height;
    std::uint32_t left, top, right, bottom;  // the picture's rectangle in the 120 x 95 box
  };
  const Case cases[] = {
      {200, 100, 0, 17, 120, 77},   // wide: 120 x 60
      {100, 200, 36, 0, 84, 95},    // tall: 48 x 95 (47.5 rounded)
      {1000, 10, 0, 47, 120, 48},   // a line stays one pixel high
      {130, 95, 0, 3, 120, 91},     // only the width is too large: 120 x 88 (87.7 rounded)
  };
  for (const Case& c : cases) {
    CxImage image;
    ASSERT_TRUE(image.Create(c.width, c.height, 24));  // black
    ASSERT_TRUE(imagekit::Thumbnail(image, 120, 95, kWhite));
    ASSERT_EQ(image.GetWidth(), 120u);
    ASSERT_EQ(image.GetHeight(), 95u);
    for (std::uint32_t y = 0; y < 95; ++y) {
      for (std::uint32_t x = 0; x < 120; ++x) {
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        ASSERT_EQ(image.GetPixelColor(x, y), (inside ? RgbQuad{0, 0, 0, 255} : kWhite))
            << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

// When an output image is given, Thumbnail leaves the source as it was. The 10 x 7 picture keeps
// its size and sits at ((120 - 10) / 2, (95 - 7) / 2) = (55, 44).
TEST(Thumbnail, SmallPicturesKeepTheirPixels) {
  CxImage source = imagekit_test::MakeRgbPicture(10, 7);
  CxImage thumbnail;
  ASSERT_TRUE(imagekit::Thumbnail(source, 120, 95, kWhite, &thumbnail));
  EXPECT_EQ(source.GetWidth(), 10u);
  ASSERT_EQ(thumbnail.GetWidth(), 120u);
  for (std::uint32_t y = 0; y < 7; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) {
      ASSERT_EQ(thumbnail.GetPixelColor(x + 55, y + 44), source.GetPixelColor(x, y));
    }
  }
}

// A grey picture on white keeps 8 bits, and a paletted one receives the background colour exactly.
// A transparent background gives the result alpha: clear around the picture and opaque over it. An
// empty picture or a zero box side makes Thumbnail fail.
TEST(Thumbnail, DepthAndOpacityOfTheBackground) {
  CxImage grey = imagekit_test::MakeGreyPicture(10, 10);
  ASSERT_TRUE(imagekit::Thumbnail(grey, 20, 20, kWhite));
  EXPECT_EQ(grey.GetBpp(), 8u) << "grey on white stays grey";

  CxImage paletted = imagekit_test::MakePalettePicture(10, 10, 4);
  const RgbQuad teal{0, 128, 128, 255};
  ASSERT_TRUE(imagekit::Thumbnail(paletted, 20, 20, teal));
  EXPECT_EQ(paletted.GetPixelColor(0, 0), teal) << "the background is exact, not the nearest entry";

  CxImage clear = imagekit_test::MakeRgbPicture(10, 10);
  ASSERT_TRUE(imagekit::Thumbnail(clear, 20, 20, RgbQuad{0, 0, 0, 0}));
  ASSERT_TRUE(clear.AlphaIsValid());
  EXPECT_EQ(clear.GetPixelColor(0, 0).a, 0);
  EXPECT_EQ(clear.GetPixelColor(10, 10).a, 255);

  CxImage empty;
  EXPECT_FALSE(imagekit::Thumbnail(empty, 20, 20, kWhite));
  CxImage image = imagekit_test::MakeRgbPicture(10, 10);
  EXPECT_FALSE(imagekit::Thumbnail(image, 0, 20, kWhite));
}

}  // namespace
