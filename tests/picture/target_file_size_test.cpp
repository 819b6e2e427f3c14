/*
 * Tests the JPEG quality search and the fit-to-size step, first against a size oracle and last
 * against real encoding. The oracle makes the size linear in pixels and quality and records each
 * probe, so the exact bisection order and the reached scale can be checked by hand. Picture fills
 * a 24-bit image with a pattern, giving the real encoder detail to compress.
 */
#include <gtest/gtest.h>

#include <vector>

#include "picture/target_file_size.h"

namespace picture {
namespace {

CxImage Picture(std::uint32_t width, std::uint32_t height) {
  CxImage image;
  image.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = image.GetRow(y);
    // Each byte mixes x and y so that neighbouring bytes differ.
    for (std::uint32_t x = 0; x < width * 3; ++x) row[x] = static_cast<std::uint8_t>((x * 7 + y * 13) ^ (x * y));
  }
  return image;
}

// A size oracle: bytes = pixels * quality / 10; records each probe.
struct Oracle {
  std::vector<std::pair<std::uint32_t, int>> probes;  // width, quality
  std::int64_t operator()(CxImage& image, std::uint8_t quality) {
    probes.emplace_back(image.GetWidth(), quality);
    // Setting the quality on the image lets the tests read back, through GetJpegQuality, the
    // quality that was probed last.
    image.SetJpegQuality(quality);
    return std::int64_t{image.GetWidth()} * image.GetHeight() * quality / 10;
  }
};

TEST(FindJpegQualityForSize, BinarySearchOrder) {
  CxImage image = Picture(100, 10);  // 1000 pixels: size = 100 * quality
  Oracle oracle;
  bool found = false;
  const auto probe = [&oracle](CxImage& picture, std::uint8_t q) { return oracle(picture, q); };
  // At 100 bytes per quality step, 7000 allows at most quality 70. The lower bound 60 is probed
  // first; the midpoints 77 (too big), 68, 72 (too big), 70 and 71 (too big) then close in on 70.
  EXPECT_EQ(FindJpegQualityForSize(image, 7000, 60, 95, found, probe), 70);
  EXPECT_TRUE(found);
  std::vector<int> order;
  for (const auto& [width, quality] : oracle.probes) order.push_back(quality);
  EXPECT_EQ(order, (std::vector<int>{60, 77, 68, 72, 70, 71}));
  oracle.probes.clear();
  // A budget of 9500 allows the top of the range, 95. A budget of 5999 is under 6000, the size at
  // quality 60, so the lower bound comes back with found false.
  EXPECT_EQ(FindJpegQualityForSize(image, 9500, 60, 95, found, probe), 95);
  EXPECT_EQ(FindJpegQualityForSize(image, 5999, 60, 95, found, probe), 60);
  EXPECT_FALSE(found);
}

TEST(FitToTargetFileSize, QualityFirstThenTheLargestFittingScale) {
  Oracle oracle;
  const auto probe = [&oracle](CxImage& picture, std::uint8_t q) { return oracle(picture, q); };
  CxImage fits = Picture(100, 10);
  // At quality 70 the 1000-pixel picture is exactly 7000 bytes, so it fits without scaling.
  EXPECT_TRUE(FitToTargetFileSize(fits, 7000, 60, 5, probe));
  EXPECT_EQ(fits.GetJpegQuality(), 70);
  EXPECT_EQ(fits.GetWidth(), 100u);

  // 400 x 300 at quality 60 is 720000 bytes; only scales up to about 0.3 fit 65000.
  CxImage large = Picture(400, 300);
  oracle.probes.clear();
  EXPECT_TRUE(FitToTargetFileSize(large, 65000, 60, 5, probe));
  // By the oracle's rule, the final width, height and quality stay within the budget.
  EXPECT_LE(std::int64_t{large.GetWidth()} * large.GetHeight() * large.GetJpegQuality() / 10, 65000);
  EXPECT_GT(large.GetWidth(), 100u);  // 0.25 fits; the bisection climbs above it
  EXPECT_LT(large.GetWidth(), 125u);

  CxImage tiny = Picture(400, 300);
  // Ten bytes can never be met: shrinking stops at a shortest side of 16, and the quality stays at
  // the lower bound 60.
  EXPECT_FALSE(FitToTargetFileSize(tiny, 10, 60, 5, probe));
  EXPECT_EQ(std::min(tiny.GetWidth(), tiny.GetHeight()), 16u);
  EXPECT_EQ(tiny.GetJpegQuality(), 60);

  CxImage untouched = Picture(50, 50);
  // A zero budget fails and leaves the picture at its own size; an empty image fails as well.
  EXPECT_FALSE(FitToTargetFileSize(untouched, 0, 60, 5, probe));
  EXPECT_EQ(untouched.GetWidth(), 50u);
  CxImage empty;
  EXPECT_FALSE(FitToTargetFileSize(empty, 1000, 60, 5, probe));
}

TEST(FitToTargetFileSize, RealJpegEndsAtOrUnderTheLimit) {
  for (const std::uint64_t limit : {std::uint64_t{200'000}, std::uint64_t{20'000}, std::uint64_t{4'000}}) {
    CxImage image = Picture(600, 400);
    // With no probe given, the real encoder measures the size, and the limit is checked only when
    // the fit succeeded.
    const bool fitted = FitToTargetFileSize(image, limit, 60, 5);
    std::vector<std::uint8_t> encoded;
    ASSERT_TRUE(image.Encode(encoded, imagekit::kFormatJpeg));
    if (fitted) EXPECT_LE(encoded.size(), limit) << limit;
  }
}

}  // namespace
}  // namespace picture
