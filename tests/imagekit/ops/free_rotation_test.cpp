/*
 * These tests check imagekit::Rotate against the quarter-turn functions and against samples traced
 * by hand. Numbered gives each pixel index its own colour, so the source of any output pixel can
 * be read off. MakeNumbered builds such pictures through MakeRgb. RotateOptions is built in the
 * order interpolation, overflow mode, optional fill colour, right-angle shortcut, and keep-size.
 * The tests cover growing versus keeping the size, the direction of turning, overflow handling at
 * cut corners, alpha, palette handling, and refusals.
 */
#include "imagekit/ops/free_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagekit/ops/orientation.h"
#include "tests/imagekit/ops/pixel_lists.h"

namespace {

using imagekit_test::Colours;
using imagekit_test::MakeRgb;

RgbQuad Numbered(int number) {
  // number x 10 wraps modulo 256 from 26 onward. Colours 0 to 25 are distinct, which covers the 25
  // pixels of the 5 x 5 pictures used here.
  const auto base = static_cast<std::uint8_t>(number * 10);
  return RgbQuad{base, static_cast<std::uint8_t>(255 - base), static_cast<std::uint8_t>(base / 2), 255};
}

// A width x height picture whose pixel i (top row first) is Numbered(i).
CxImage MakeNumbered(std::uint32_t width, std::uint32_t height) {
  std::vector<RgbQuad> colours;
  for (std::uint32_t i = 0; i < width * height; ++i) colours.push_back(Numbered(static_cast<int>(i)));
  return MakeRgb(width, colours);
}

// An angle paired with the quarter-turn function that should give the same picture.
struct RightAngleCase {
  float angle;
  bool (*quarterTurn)(CxImage&);
};

TEST(FreeRotation, RightAnglesWithoutShortcutMatchQuarterTurnsForEveryExactKernel) {
  const std::vector<RightAngleCase> cases = {
      {90.0f, imagekit::RotateRight}, {180.0f, imagekit::Rotate180}, {270.0f, imagekit::RotateLeft},
      {-90.0f, imagekit::RotateLeft}, {450.0f, imagekit::RotateRight}};
  // Kernels that are 1 at their centre and 0 at every other whole distance.
  const std::vector<int> kernels = {imagekit::kInterpolationNearest,     imagekit::kInterpolationBilinear,
                                    imagekit::kInterpolationBicubic,     imagekit::kInterpolationBicubicSoft,
                                    imagekit::kInterpolationLanczos,     imagekit::kInterpolationBox,
                                    imagekit::kInterpolationHermite};
  for (const RightAngleCase& c : cases) {
    CxImage expected = MakeNumbered(3, 2);
    ASSERT_TRUE(c.quarterTurn(expected));
    for (int kernel : kernels) {
      // Without the shortcut, every sample lands on a whole source position, where each listed
      // kernel is exact. So the result must match to the pixel.
      for (bool optimize : {false, true}) {
        CxImage turned = MakeNumbered(3, 2);
        ASSERT_TRUE(imagekit::Rotate(turned, c.angle, {kernel, imagekit::kOverflowBackground, std::nullopt, optimize, false}));
        // The width check catches a 3 x 2 picture that was not swapped to 2 x 3.
        ASSERT_EQ(turned.GetWidth(), expected.GetWidth()) << c.angle;
        EXPECT_EQ(Colours(turned), Colours(expected)) << "angle " << c.angle << " kernel " << kernel;
      }
    }
  }
}

TEST(FreeRotation, ZeroAndFullTurnsLeaveThePicture) {
  // Angles that are whole turns, negative ones included, must leave the pixels unchanged.
  for (float angle : {0.0f, 360.0f, -720.0f}) {
    CxImage turned = MakeNumbered(3, 2);
    ASSERT_TRUE(imagekit::Rotate(turned, angle, {imagekit::kInterpolationBicubic, imagekit::kOverflowBackground, std::nullopt, true, false}));
    EXPECT_EQ(Colours(turned), Colours(MakeNumbered(3, 2))) << angle;
  }
}

// Keeping the size of a square loses nothing on a quarter turn, so the result equals RotateRight.
TEST(FreeRotation, KeepSizeOnAQuarterTurnOfASquareEqualsTheQuarterTurn) {
  CxImage expected = MakeNumbered(3, 3);
  ASSERT_TRUE(imagekit::RotateRight(expected));
  CxImage turned = MakeNumbered(3, 3);
  imagekit::RotateOptions options;
  options.interpolation = imagekit::kInterpolationNearest;
  options.optimizeRightAngles = false;
  options.keepSize = true;
  ASSERT_TRUE(imagekit::Rotate(turned, 90.0f, options));
  EXPECT_EQ(Colours(turned), Colours(expected));
}

TEST(FreeRotation, FortyFiveDegreesGrowsToHoldTheTurnedPictureAndFillsTheCorners) {
  const RgbQuad fill{9, 8, 7, 255};
  CxImage turned = MakeNumbered(5, 5);
  ASSERT_TRUE(imagekit::Rotate(turned, 45.0f, {imagekit::kInterpolationNearest, imagekit::kOverflowBackground, fill, true, false}));
  // 5 x cos 45 + 5 x sin 45 = 7.07, rounded up.
  ASSERT_EQ(turned.GetWidth(), 8u);
  ASSERT_EQ(turned.GetHeight(), 8u);
  for (auto [x, y] : {std::pair{0u, 0u}, {7u, 0u}, {0u, 7u}, {7u, 7u}}) EXPECT_EQ(turned.GetPixelColor(x, y), fill);
  // The four pixels about the centre read points 0.71 from the original's centre pixel.
  EXPECT_EQ(turned.GetPixelColor(3, 3), Numbered(11));
  EXPECT_EQ(turned.GetPixelColor(4, 3), Numbered(7));
  EXPECT_EQ(turned.GetPixelColor(3, 4), Numbered(17));
  EXPECT_EQ(turned.GetPixelColor(4, 4), Numbered(13));
}

TEST(FreeRotation, KeepSizeCutsTheCornersAndTurnsClockwise) {
  CxImage turned = MakeNumbered(5, 5);
  imagekit::RotateOptions options;
  options.interpolation = imagekit::kInterpolationNearest;
  options.keepSize = true;
  ASSERT_TRUE(imagekit::Rotate(turned, 45.0f, options));
  ASSERT_EQ(turned.GetWidth(), 5u);
  ASSERT_EQ(turned.GetHeight(), 5u);
  const RgbQuad white{255, 255, 255, 255};
  // Defaults are used apart from nearest sampling and keep-size.
  EXPECT_EQ(turned.GetPixelColor(0, 0), white);  // no colour given: white
  EXPECT_EQ(turned.GetPixelColor(4, 4), white);
  EXPECT_EQ(turned.GetPixelColor(2, 2), Numbered(12));
  // Numbered(6) is source (1, 1) and Numbered(8) is source (3, 1). Their new places show a
  // clockwise turn.
  EXPECT_EQ(turned.GetPixelColor(2, 0), Numbered(6));   // the top-left diagonal moves to the top
  EXPECT_EQ(turned.GetPixelColor(4, 2), Numbered(8));   // the top-right diagonal moves to the right
}

TEST(FreeRotation, OverflowDecidesWhatTheCutCornersShow) {
  struct Case {
    int overflow;
    RgbQuad corner;  // pixel (0, 0) of a 5 x 5 picture turned 45 degrees, keeping its size
  };
  // The corner reads the point (-0.83, 2) of the original: column -1 of the middle row.
  const std::vector<Case> cases = {
      {imagekit::kOverflowRepeat, Numbered(10)},
      {imagekit::kOverflowMirror, Numbered(10)},
      {imagekit::kOverflowWrap, Numbered(14)},
      {imagekit::kOverflowColor, RgbQuad{1, 2, 3, 255}},
      {imagekit::kOverflowBackground, RgbQuad{1, 2, 3, 255}},
  };
  for (const Case& c : cases) {
    CxImage turned = MakeNumbered(5, 5);
    // The final true is keep-size, so the corner is cut and must come from overflow.
    const imagekit::RotateOptions options{imagekit::kInterpolationNearest, c.overflow, RgbQuad{1, 2, 3, 255}, true, true};
    ASSERT_TRUE(imagekit::Rotate(turned, 45.0f, options));
    EXPECT_EQ(turned.GetPixelColor(0, 0), c.corner) << "overflow " << c.overflow;
    // None of these overflow modes adds an alpha plane.
    EXPECT_FALSE(turned.AlphaIsValid()) << "overflow " << c.overflow;
  }
}

TEST(FreeRotation, TransparentOverflowAddsAnAlphaPlane) {
  for (int kernel : {imagekit::kInterpolationNearest, imagekit::kInterpolationBicubic}) {
    CxImage turned = MakeNumbered(5, 5);
    // Transparent overflow must create an alpha plane. Under both kernels, the uncovered corner is
    // fully clear and the centre fully opaque.
    ASSERT_TRUE(imagekit::Rotate(turned, 30.0f, {kernel, imagekit::kOverflowTransparent, std::nullopt, true, false}));
    ASSERT_TRUE(turned.AlphaIsValid());
    EXPECT_EQ(turned.GetPixelColor(0, 0).a, 0) << kernel;
    const std::uint32_t middle = turned.GetWidth() / 2;
    EXPECT_EQ(turned.GetPixelColor(middle, middle).a, 255) << kernel;
  }
}

TEST(FreeRotation, PalettedPicturesKeepIndicesUnderNearestAndGainColoursOtherwise) {
  CxImage paletted;
  ASSERT_TRUE(paletted.Create(4, 4, 8));
  std::vector<RgbQuad> palette(256);
  // The palette is a ramp, so every index has its own colour.
  for (int i = 0; i < 256; ++i) palette[i] = RgbQuad{static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i), 255};
  paletted.SetPalette(palette);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) paletted.SetPixelIndex(x, y, static_cast<std::uint8_t>(x * 50 + y));

  CxImage nearest = paletted;
  ASSERT_TRUE(imagekit::Rotate(nearest, 90.0f, {imagekit::kInterpolationNearest, imagekit::kOverflowBackground,
                                                std::nullopt, false, false}));
  EXPECT_EQ(nearest.GetBpp(), 8u);
  // Clockwise, the top-left pixel moves to the top-right. Under nearest sampling, the index itself
  // is carried over and the picture stays 8-bit.
  EXPECT_EQ(nearest.GetPixelIndex(3, 0), paletted.GetPixelIndex(0, 0));

  CxImage smooth = paletted;
  // With default options at 10 degrees, blending makes colours outside the palette, so the picture
  // becomes 24-bit.
  ASSERT_TRUE(imagekit::Rotate(smooth, 10.0f));
  EXPECT_EQ(smooth.GetBpp(), 24u);

  CxImage grey;
  ASSERT_TRUE(grey.Create(4, 4, 8));
  ASSERT_TRUE(grey.IsGrayScale());
  // A greyscale 8-bit picture stays 8-bit and greyscale after a smooth turn.
  ASSERT_TRUE(imagekit::Rotate(grey, 10.0f));
  EXPECT_EQ(grey.GetBpp(), 8u);
  EXPECT_TRUE(grey.IsGrayScale());
}

TEST(FreeRotation, RefusesEmptyPicturesAndAnglesThatAreNotNumbers) {
  CxImage empty;
  EXPECT_FALSE(imagekit::Rotate(empty, 10.0f));
  EXPECT_FALSE(empty.GetLastError().empty());

  CxImage picture = MakeNumbered(3, 2);
  EXPECT_FALSE(imagekit::Rotate(picture, std::nanf("")));
  EXPECT_FALSE(imagekit::Rotate(picture, INFINITY));
  // After the NaN and infinite refusals, the picture is unchanged.
  EXPECT_EQ(Colours(picture), Colours(MakeNumbered(3, 2)));

  // A long line turned 45 degrees would need a picture beyond the size limit.
  CxImage line;
  ASSERT_TRUE(line.Create(60000, 1, 24));
  // Turning 60000 x 1 by 45 degrees would need about 42427 x 42427 pixels. The call fails with an
  // error, and the size stays as it was.
  EXPECT_FALSE(imagekit::Rotate(line, 45.0f));
  EXPECT_FALSE(line.GetLastError().empty());
  EXPECT_EQ(line.GetWidth(), 60000u);
  EXPECT_EQ(line.GetHeight(), 1u);
}

}  // namespace
