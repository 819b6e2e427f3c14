/*
 * Tests the single-point sampler in pixel_interpolation. FoldCoordinate maps coordinates outside a
 * side of 3 for each overflow method. Every method must give back a flat picture unchanged.
 * Bilinear blends colours by opacity, and points outside the picture take a replacement colour,
 * white, clear, or all zeros for an empty picture.
 */
#include "imagekit/ops/pixel_interpolation.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/imagekit/ops/pixel_lists.h"

namespace {

using imagekit_test::MakeRgb;

// Each list is indexed by coordinate + 4. Wrap takes -4 to 2, since -4 mod 3 = 2. Mirror reflects
// with the edge pixel repeated: -1 gives 0, -3 gives 2, and 3 gives 2. Background and Transparent
// return no coordinate at all outside 0..2.
TEST(PixelInterpolation, FoldsCoordinatesOutsideThePicture) {
  struct Case {
    int overflow;
    std::vector<long> folded;  // coordinates -4..6 on a side of 3; -1 for none
  };
  const std::vector<Case> cases = {
      {imagekit::kOverflowWrap, {2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0}},
      {imagekit::kOverflowRepeat, {0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2}},
      {imagekit::kOverflowMirror, {2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0}},
      {imagekit::kOverflowBackground, {-1, -1, -1, -1, 0, 1, 2, -1, -1, -1, -1}},
      {imagekit::kOverflowTransparent, {-1, -1, -1, -1, 0, 1, 2, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    for (long coordinate = -4; coordinate <= 6; ++coordinate) {
      // FoldCoordinate returns an optional. An empty result means no source pixel, and value_or
      // turns it into -1 for the table.
      const auto folded = imagekit::FoldCoordinate(coordinate, 3, c.overflow);
      EXPECT_EQ(folded.value_or(-1), c.folded[static_cast<std::size_t>(coordinate + 4)])
          << "overflow " << c.overflow << " at " << coordinate;
    }
  }
}

// Methods are tried by their numbers 1 to 18. The points include ones off the left edge (-0.4) and
// past the last pixel centre (5.9), folded back by Repeat. Any kernel whose weights did not add up
// to one, or any drift in rounding, would change the constant colour.
TEST(PixelInterpolation, EveryMethodReproducesAConstantPicture) {
  const RgbQuad colour{200, 100, 50, 255};
  const CxImage flat = MakeRgb(6, std::vector<RgbQuad>(36, colour));
  for (int method = 1; method <= 18; ++method) {
    for (auto [x, y] : {std::pair{2.3, 3.7}, {0.0, 0.0}, {5.5, 2.25}, {-0.4, 5.9}}) {
      EXPECT_EQ(imagekit::GetPixelColorInterpolated(flat, x, y, method, imagekit::kOverflowRepeat), colour)
          << "method " << method << " at " << x << "," << y;
    }
  }
}

// At x = 0.5 each pixel weighs half, so opacity is (255 + 0) / 2 = 127.5, rounded to 128. Red is
// (0.5 x 255 x 200) / 127.5 = 200, so the clear pixel's black adds nothing. In the opaque pair at
// 0.25: red 0.75 x 200 = 150, and green 0.25 x 100 = 25.
TEST(PixelInterpolation, BilinearWeighsColoursByTheirOpacity) {
  const CxImage pair = MakeRgb(2, {RgbQuad{200, 0, 0, 255}, RgbQuad{0, 0, 0, 0}}, true);
  // Half-way: the opaque red keeps its colour and the opacity halves.
  EXPECT_EQ(imagekit::GetPixelColorInterpolated(pair, 0.5, 0, imagekit::kInterpolationBilinear,
                                                imagekit::kOverflowRepeat),
            (RgbQuad{200, 0, 0, 128}));
  const CxImage opaque = MakeRgb(2, {RgbQuad{200, 0, 0, 255}, RgbQuad{0, 100, 0, 255}});
  EXPECT_EQ(imagekit::GetPixelColorInterpolated(opaque, 0.25, 0, imagekit::kInterpolationBilinear,
                                                imagekit::kOverflowRepeat),
            (RgbQuad{150, 25, 0, 255}));
}

// On a 1 x 1 picture, Background returns the given replacement, and white when none is given.
// Transparent gives zero opacity even with bicubic. An empty picture gives an all-zero quad
// whatever the overflow.
TEST(PixelInterpolation, PointsOutsideTakeTheReplacementOrNothing) {
  const CxImage one = MakeRgb(1, {RgbQuad{10, 20, 30, 255}});
  const RgbQuad red{255, 0, 0, 255};
  EXPECT_EQ(imagekit::GetPixelColorInterpolated(one, -3, 0, imagekit::kInterpolationNearest,
                                                imagekit::kOverflowBackground, red),
            red);
  EXPECT_EQ(imagekit::GetPixelColorInterpolated(one, 0, 4, imagekit::kInterpolationNearest,
                                                imagekit::kOverflowBackground),
            (RgbQuad{255, 255, 255, 255}));
  EXPECT_EQ(imagekit::GetPixelColorInterpolated(one, 5, 5, imagekit::kInterpolationBicubic,
                                                imagekit::kOverflowTransparent).a,
            0);
  EXPECT_EQ(imagekit::GetPixelColorInterpolated(CxImage{}, 0, 0, imagekit::kInterpolationNearest,
                                                imagekit::kOverflowRepeat),
            (RgbQuad{0, 0, 0, 0}));
}

}  // namespace
