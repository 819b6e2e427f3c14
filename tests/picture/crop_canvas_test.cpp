// The centre crop of a covering size and the canvas that a picture is centred on.
#include <gtest/gtest.h>

#include "picture/crop_canvas.h"
#include "tests/imagekit/test_pictures.h"

namespace {

using namespace imagekit;

TEST(CropToBoxCentre, AnOddExcessLeavesOnePixelMore) {
  CxImage picture = imagekit_test::MakeRgbPicture(625, 500);
  const RgbQuad firstKept = picture.GetPixelColor(62, 0);
  picture::CropToBoxCentre(picture, 625, 500, 500, 500);
  EXPECT_EQ(picture.GetWidth(), 501u);
  EXPECT_EQ(picture.GetHeight(), 500u);
  EXPECT_EQ(picture.GetPixelColor(0, 0), firstKept);
  picture::CropToBoxCentre(picture, 501, 500, 0, 500);  // no box, no crop
  EXPECT_EQ(picture.GetWidth(), 501u);
}

TEST(PlaceOnCanvas, CentresFitsAndColours) {
  const RgbQuad red{255, 0, 0, 255};
  const struct {
    std::uint32_t width, height;
    unsigned bpp;
    std::int32_t canvasWidth, canvasHeight;
    std::uint32_t expectedWidth, expectedHeight;
  } cases[] = {
      {400, 300, 24, 800, 600, 800, 600},
      {101, 100, 24, 200, 200, 199, 200},  // an odd difference
      {1600, 1200, 24, 800, 600, 800, 600},  // fitted first
      {100, 50, 24, 101, 200, 101, 200},    // less than two pixels narrower: fitted to the width first
      {40, 30, 8, 60, 50, 60, 50},          // a palette without red becomes 24-bit
      {1, 1000, 24, 10, 10, 1, 1000},       // a fit the resample refuses leaves the picture
  };
  for (const auto& c : cases) {
    CxImage picture = c.bpp == 24 ? imagekit_test::MakeRgbPicture(c.width, c.height)
                                  : imagekit_test::MakePalettePicture(c.width, c.height, c.bpp);
    picture::PlaceOnCanvas(picture, c.canvasWidth, c.canvasHeight, red, 5);
    EXPECT_EQ(picture.GetWidth(), c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(picture.GetHeight(), c.expectedHeight) << c.width << "x" << c.height;
    if (c.expectedWidth == static_cast<std::uint32_t>(c.canvasWidth) && c.width < c.expectedWidth) {
      EXPECT_EQ(picture.GetPixelColor(0, 0), red) << c.width << "x" << c.height;
    }
  }
}

}  // namespace
