#include <gtest/gtest.h>

#include <array>

#include "picture/exif/oriented_placement.h"

namespace picture::exif {
namespace {

TEST(PlaceOrientedBitmap, ShrunkToFitCentredNeverEnlarged) {
  struct Case {
    const char* what;
    int width, height;
    unsigned flags;
    PixelRect expected;
  };
  const PixelRect target{10, 20, 110, 70};  // 100 x 50
  const std::vector<Case> cases = {
      {"smaller: kept and centred", 40, 20, 1, {40, 35, 80, 55}},
      {"wider: shrunk to the width", 200, 50, 1, {10, 32, 110, 57}},
      {"taller: shrunk to the height", 50, 100, 0, {47, 20, 72, 70}},
      {"turned: sides swapped", 100, 40, 6, {50, 20, 70, 70}},
      {"fill: the whole rectangle", 5, 5, 3 | kFillRectangle, target},
      {"orientation above 8: nothing", 40, 20, 9, {10, 20, 10, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceOrientedBitmap(c.width, c.height, target, c.flags), c.expected) << c.what;
}

// The steps carry the bitmap's upper-left, upper-right and lower-left corners to the target
// corners each orientation names.
TEST(StepsForOrientation, CornersLandWhereTheOrientationSays) {
  enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };
  using Corners = std::array<Corner, 3>;
  const Corners expected[9] = {
      {kTopLeft, kTopRight, kBottomLeft},    {kTopLeft, kTopRight, kBottomLeft},
      {kTopRight, kTopLeft, kBottomRight},   {kBottomRight, kBottomLeft, kTopRight},
      {kBottomLeft, kBottomRight, kTopLeft}, {kTopLeft, kBottomLeft, kTopRight},
      {kTopRight, kBottomRight, kTopLeft},   {kBottomRight, kTopRight, kBottomLeft},
      {kBottomLeft, kTopLeft, kBottomRight}};
  for (unsigned orientation = 0; orientation <= 8; ++orientation) {
    const OrientationSteps steps = StepsForOrientation(orientation);
    Corners corners{kTopLeft, kTopRight, kBottomLeft};
    for (Corner& corner : corners) {
      // A clockwise quarter turn moves each corner one place round; a mirror swaps left and right.
      corner = static_cast<Corner>((corner + steps.quarterTurns) % 4);
      if (steps.mirror) corner = static_cast<Corner>(corner ^ 1);
    }
    EXPECT_EQ(corners, expected[orientation]) << orientation;
  }
}

TEST(PlaceCenteredText, OnTheBottomLineCentredOrCut) {
  const PixelRect target{0, 0, 100, 80};
  EXPECT_EQ(PlaceCenteredText(40, 10, target, false), (PixelRect{30, 80, 70, 90}));
  EXPECT_EQ(PlaceCenteredText(40, 10, target, true), (PixelRect{30, 70, 70, 80}));
  EXPECT_EQ(PlaceCenteredText(140, 10, target, true), (PixelRect{0, 70, 100, 80}));
  // Without room between left and right the text starts at left, uncut.
  EXPECT_EQ(PlaceCenteredText(40, 10, PixelRect{50, 0, 50, 80}, true), (PixelRect{50, 70, 90, 80}));
}

}  // namespace
}  // namespace picture::exif
