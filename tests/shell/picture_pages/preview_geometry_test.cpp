// The preview control's geometry: the drawing rectangle and factors of a picture taken over,
// the picture held after fitting, the target rectangle and the background colour.
#include <gtest/gtest.h>

#include <vector>

#include "imagekit/ops/thumbnail.h"
#include "shell/picture_pages/preview_geometry.h"

namespace picture_pages {
namespace {

TEST(PreviewGeometry, APictureTakenOverIsFittedIntoTheClientLessItsBorder) {
  struct Case {
    std::uint32_t width, height;
    double scaleX, scaleY;
    RgbQuad centre, top;  // held picture's pixels at (200, 150) and (200, 10)
  };
  const RgbQuad red{255, 0, 0, 255}, white{255, 255, 255, 255};
  const Case cases[] = {
      {4000, 3000, 0.1, 0.1, red, red},
      // Centred as 400 x 200 on the background; the factors stay independent.
      {4000, 2000, 0.1, 0.15, red, white},
      // Not enlarged: 100 x 50 in the middle.
      {100, 50, 4.0, 6.0, red, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const PreviewFit fit = FitPreview(402, 302, c.width, c.height);
    EXPECT_EQ(fit.width, 400);
    EXPECT_EQ(fit.height, 300);
    EXPECT_DOUBLE_EQ(fit.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(fit.scaleY, c.scaleY);

    CxImage picture;
    std::vector<std::uint8_t> rgb(std::size_t{c.width} * c.height * 3, 0);
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255;
    ASSERT_TRUE(picture.CreateFromRgb(c.width, c.height, std::move(rgb)));
    ASSERT_TRUE(imagekit::Thumbnail(picture, fit.width, fit.height, white));
    EXPECT_EQ(picture.GetWidth(), 400u);
    EXPECT_EQ(picture.GetHeight(), 300u);
    EXPECT_EQ(picture.GetPixelColor(200, 150), c.centre);
    EXPECT_EQ(picture.GetPixelColor(200, 10), c.top);
  }
}

TEST(PreviewGeometry, SidesOfZeroKeepFactorOneAndTinyClientsGiveNoArea) {
  const PreviewFit none = FitPreview(402, 302, 0, 0);
  EXPECT_DOUBLE_EQ(none.scaleX, 1.0);
  EXPECT_DOUBLE_EQ(none.scaleY, 1.0);
  const PreviewFit tiny = FitPreview(1, 0, 10, 10);
  EXPECT_EQ(tiny.width, 0);
  EXPECT_EQ(tiny.height, 0);
}

TEST(PreviewGeometry, TargetRectangles) {
  struct Case {
    std::uint32_t width, height;
    PreviewRect target;
  };
  const Case cases[] = {
      {100, 50, {150, 125, 100, 50}},  // smaller: natural size, centred
      {400, 300, {0, 0, 400, 300}},    // exactly the size
      {800, 600, {0, 0, 400, 300}},    // same aspect: the whole rectangle
      {800, 200, {0, 100, 400, 100}},  // wide: full width, centred vertically
      {400, 100, {0, 100, 400, 100}},  // as wide, lower: fitted to the width
      {200, 600, {150, 0, 100, 300}},  // tall: full height, centred horizontally
      {0, 10, {0, 0, 0, 0}},           // no picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const PreviewRect target = PreviewTarget(400, 300, c.width, c.height);
    EXPECT_EQ(target, c.target);
  }
}

TEST(PreviewGeometry, BackgroundIsWhiteOrTheCanvasColour) {
  BatchSettings settings;
  settings.canvasColor = 0x00FF8040;
  EXPECT_EQ(PreviewBackground(settings), (RgbQuad{255, 255, 255, 255}));
  settings.useCanvas = 1;
  EXPECT_EQ(PreviewBackground(settings), (RgbQuad{0x40, 0x80, 0xFF, 255}));
}

}  // namespace
}  // namespace picture_pages
