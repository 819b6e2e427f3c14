/*
 * Tests the orientation operations: right, left and half turns, flip and mirror. A 3 x 2 picture
 * is built so every pixel carries its number both in its index or colour and in its alpha plane.
 * After each operation, ExpectNumbered checks the layout of numbers, the depth, the transparent
 * index and the alpha plane. The first test also checks that the format tag survives and that only
 * quarter turns swap the two resolutions. Two more tests turn a 19-wide 1-bit picture whose rows
 * cross byte boundaries, and check that an empty picture is refused.
 */
#include "imagekit/ops/orientation.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Pixel numbers 0..5 of a 3 x 2 picture, top row first; each number stands for its own
// index (modulo the palette size), RGB colour and alpha value.
const std::vector<int> kSource = {0, 1, 2,  //
                                  3, 4, 5};

// The numbers are at most 5, so base = number x 40 goes up to 200 without wrapping in a byte.
// Green and blue are base+1 and base+2, so a swap of channels would change the colour and be
// caught.
RgbQuad ColourOf(int number) {
  const auto base = static_cast<std::uint8_t>(number * 40);
  return RgbQuad{base, static_cast<std::uint8_t>(base + 1), static_cast<std::uint8_t>(base + 2), 255};
}

// The two resolutions differ (72 and 300) so that a swap shows. Each number's alpha, 10 + 40 x
// number, runs from 10 to 210 and is distinct. At 1 bit the index is only number % 2, giving
// 0,1,0,1,0,1, so there the alpha is what tells the pixels apart.
CxImage MakeNumbered(unsigned bpp) {
  CxImage image;
  // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions that
  // return void.
  EXPECT_TRUE(image.Create(3, 2, bpp));
  image.AlphaCreate();
  image.SetXDPI(72);
  image.SetYDPI(300);
  image.SetTransIndex(1);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 3; ++x) {
      const int number = kSource[y * 3 + x];
      if (bpp == 24) {
        image.SetPixelColor(x, y, ColourOf(number));
      } else {
        image.SetPixelIndex(x, y, static_cast<std::uint8_t>(number % (1 << bpp)));
      }
      image.GetAlphaRow(y)[x] = static_cast<std::uint8_t>(10 + number * 40);
    }
  }
  return image;
}

// The height is derived from the list: 6 numbers at width 2 give 3 rows. A failed ASSERT here
// returns only from this helper, and the calling test goes on.
void ExpectNumbered(const CxImage& image, unsigned bpp, std::uint32_t width, const std::vector<int>& numbers) {
  ASSERT_EQ(image.GetWidth(), width);
  ASSERT_EQ(image.GetHeight(), numbers.size() / width);
  ASSERT_EQ(image.GetBpp(), bpp);
  ASSERT_TRUE(image.AlphaIsValid());
  EXPECT_EQ(image.GetTransIndex(), 1);
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const int number = numbers[y * width + x];
      if (bpp == 24) {
        const RgbQuad colour = image.GetPixelColor(x, y);
        // The alpha read with the colour is replaced by 255, so only red, green and blue are
        // compared here. Opacity is checked from the plane below.
        EXPECT_EQ((RgbQuad{colour.r, colour.g, colour.b, 255}), ColourOf(number)) << x << "," << y;
      } else {
        EXPECT_EQ(image.GetPixelIndex(x, y), number % (1 << bpp)) << x << "," << y;
      }
      EXPECT_EQ(image.GetAlphaRow(y)[x], 10 + number * 40) << x << "," << y;
    }
  }
}

// Each case gives the output width and its expected numbers, top row first. For a right turn, the
// source's bottom-left pixel 3 becomes the top-left, so the new first row is 3, 0.
TEST(Orientation, MovesEveryPixelAndItsAlphaAtEveryDepth) {
  struct Case {
    const char* name;
    std::function<bool(CxImage&)> operation;
    std::uint32_t width;
    std::vector<int> numbers;
    bool swapsResolution;
  };
  const std::vector<Case> cases = {
      {"right", imagekit::RotateRight, 2, {3, 0, 4, 1, 5, 2}, true},
      {"left", imagekit::RotateLeft, 2, {2, 5, 1, 4, 0, 3}, true},
      {"180", imagekit::Rotate180, 3, {5, 4, 3, 2, 1, 0}, false},
      {"flip", imagekit::Flip, 3, {3, 4, 5, 0, 1, 2}, false},
      {"mirror", imagekit::Mirror, 3, {2, 1, 0, 5, 4, 3}, false},
  };
  // 1, 4 and 8 bits exercise the packed and byte-wide index rows, and 24 bits exercises the colour
  // path.
  for (unsigned bpp : {1u, 4u, 8u, 24u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bpp) + " bits");
      CxImage image = MakeNumbered(bpp);
      // The type is set before the operation so the test can check that the operation keeps it.
      image.SetType(imagekit::kFormatPng);
      ASSERT_TRUE(c.operation(image));
      ExpectNumbered(image, bpp, c.width, c.numbers);
      EXPECT_EQ(image.GetType(), imagekit::kFormatPng);
      EXPECT_EQ(image.GetXDPI(), c.swapsResolution ? 300 : 72);
      EXPECT_EQ(image.GetYDPI(), c.swapsResolution ? 72 : 300);
    }
  }
}

// A 1-bit row of 19 pixels spans three bytes, the last only partly used. Lighting (x, x % 3) gives
// a diagonal that differs in every byte.
TEST(Orientation, FourRightTurnsOfAWidePictureGiveItBack) {
  CxImage image;
  ASSERT_TRUE(image.Create(19, 3, 1));  // rows cross byte boundaries
  for (std::uint32_t x = 0; x < 19; ++x) image.SetPixelIndex(x, x % 3, 1);
  const CxImage original = image;
  for (int turn = 0; turn < 4; ++turn) ASSERT_TRUE(imagekit::RotateRight(image));
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 19; ++x) EXPECT_EQ(image.GetPixelIndex(x, y), original.GetPixelIndex(x, y));
  }
  // The picture becomes 3 wide and 19 tall. The source's top-left pixel (0,0) is lit, since 0 % 3
  // = 0, and it lands at (0,18).
  ASSERT_TRUE(imagekit::RotateLeft(image));
  EXPECT_EQ(image.GetWidth(), 3u);
  EXPECT_EQ(image.GetPixelIndex(0, 18), 1);  // the left end of the top row is at the bottom left
  // This pixel comes from source (0,2), which is clear because column 0 lights only row 0.
  EXPECT_EQ(image.GetPixelIndex(2, 18), 0);
}

// The picture must also stay invalid afterwards, so a refusal creates nothing.
TEST(Orientation, RefusesAnEmptyPicture) {
  CxImage empty;
  EXPECT_FALSE(imagekit::RotateRight(empty));
  EXPECT_FALSE(imagekit::Mirror(empty));
  EXPECT_FALSE(empty.IsValid());
}

}  // namespace
