/*
 * These tests check Mix, which lays a second picture onto a first either by alpha blending or by
 * copying, and FloodFill, which spreads a colour over a four-connected area within a tolerance and
 * at a given opacity. MakeRgb builds a picture from a top-row-first list of colours, with an
 * optional alpha plane, and Colours reads one back. Expected results are therefore written as
 * lists of pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imagekit/ops/flood_fill.h"
#include "imagekit/ops/mix.h"
#include "tests/imagekit/ops/pixel_lists.h"

namespace {

using imagekit_test::Colours;
using imagekit_test::MakeRgb;

// Returns a copy of the colour with its alpha replaced.
RgbQuad With(RgbQuad colour, std::uint8_t alpha) {
  colour.a = alpha;
  return colour;
}

using imagekit_test::kBlack, imagekit_test::kRed, imagekit_test::kWhite;
// Only ever used through With, which sets its alpha.
constexpr RgbQuad kGrey51{51, 51, 51};

TEST(Mix, BlendsOrCopiesFromTheBottomLeftAtTheOffset) {
  // Top row: opaque white, clear white; bottom row: opaque red, white at opacity 51.
  const CxImage logo = MakeRgb(2, {kWhite, With(kWhite, 0), kRed, With(kWhite, 51)}, true);
  struct Case {
    const char* name;
    int operation;
    std::int32_t offsetX, offsetY;
    bool mixAlpha;
    std::vector<RgbQuad> result;  // 3 x 2, top row first
  };
  const RgbQuad b = With(kBlack, 100);
  const std::vector<Case> cases = {
      {"blend", imagekit::kMixAlphaBlend, 0, 0, false,
       {With(kWhite, 100), b, b, With(kRed, 100), With(kGrey51, 100), b}},
      {"blend moved right", imagekit::kMixAlphaBlend, -1, 0, false,
       {b, With(kWhite, 100), b, b, With(kRed, 100), With(kGrey51, 100)}},
      {"blend moved down", imagekit::kMixAlphaBlend, 0, 1, false, {b, b, b, With(kWhite, 100), b, b}},
      {"blend with alpha", imagekit::kMixAlphaBlend, 0, 0, true,
       {kWhite, b, b, kRed, With(kGrey51, 131), b}},
      {"copy", imagekit::kMixCopyOpaque, 0, 0, false, {With(kWhite, 100), b, b, With(kRed, 100), With(kWhite, 100), b}},
      {"copy with alpha", imagekit::kMixCopyOpaque, 0, 0, true, {kWhite, b, b, kRed, With(kWhite, 51), b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CxImage picture = MakeRgb(3, std::vector<RgbQuad>(6, b), true);
    ASSERT_TRUE(imagekit::Mix(picture, logo, c.operation, c.offsetX, c.offsetY, c.mixAlpha));
    EXPECT_EQ(Colours(picture), c.result);
  }
}

TEST(Mix, CopiesOnlyThePixelsOfAPaletteThatAreNotTransparent) {
  CxImage gif;
  ASSERT_TRUE(gif.Create(2, 1, 8));
  const std::vector<RgbQuad> palette = {kBlack, kRed};
  gif.SetPalette(palette);
  gif.SetTransIndex(0);
  // Pixel 0 keeps index 0, the transparent index, so copying must skip it.
  gif.SetPixelIndex(1, 0, 1);
  CxImage picture = MakeRgb(2, {kWhite, kWhite}, false);
  ASSERT_TRUE(imagekit::Mix(picture, gif, imagekit::kMixCopyOpaque, 0, 0));
  EXPECT_EQ(Colours(picture), (std::vector<RgbQuad>{kWhite, kRed}));
  // An operation code of 3 and an empty logo are both refused.
  EXPECT_FALSE(imagekit::Mix(picture, gif, 3, 0, 0));
  EXPECT_FALSE(imagekit::Mix(picture, CxImage{}, imagekit::kMixAlphaBlend, 0, 0));
}

TEST(FloodFill, FillsTheFourConnectedAreaWithinTheTolerance) {
  const RgbQuad w = kWhite, k = kBlack, n{250, 250, 250};
  // The right area touches the left one only at corners.
  const std::vector<RgbQuad> picture = {w, w, k, w,  //
                                        n, k, w, w,  //
                                        w, w, k, w};
  struct Case {
    const char* name;
    std::uint8_t tolerance, opacity;
    std::vector<RgbQuad> result;
  };
  // Black at opacity 51 over white gives 255 x 204 / 255 = 204. Over the near-white pixel it gives
  // 250 x 204 / 255 = 200.
  const RgbQuad r = kRed, f{204, 204, 204};
  const std::vector<Case> cases = {
      {"near white joins at 5", 5, 255, {r, r, k, w, r, k, w, w, r, r, k, w}},
      {"near white stops at 4", 4, 255, {r, r, k, w, n, k, w, w, w, w, k, w}},
      {"black laid on at 51", 5, 51, {f, f, k, w, RgbQuad{200, 200, 200}, k, w, w, f, f, k, w}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CxImage image = MakeRgb(4, picture, false);
    const RgbQuad colour = c.opacity == 255 ? kRed : kBlack;
    ASSERT_TRUE(imagekit::FloodFill(image, 0, 0, colour, c.tolerance, c.opacity));
    EXPECT_EQ(Colours(image), c.result);
  }
}

TEST(FloodFill, FillsAFreshPictureWhiteAndRefusesAStartOutside) {
  CxImage image;
  ASSERT_TRUE(image.Create(5, 4, 24));
  // A fresh picture from Create is filled completely from (0, 0), so all its pixels started as one
  // colour.
  ASSERT_TRUE(imagekit::FloodFill(image, 0, 0, kWhite));
  EXPECT_EQ(Colours(image), std::vector<RgbQuad>(20, kWhite));
  ASSERT_TRUE(imagekit::FloodFill(image, 4, 3, kWhite));  // the fill colour is the area's own
  // x = 5 is one past the last column of a 5-wide picture, so the start is outside and the call
  // fails.
  EXPECT_FALSE(imagekit::FloodFill(image, 5, 0, kWhite));
}

}  // namespace
