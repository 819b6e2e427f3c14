/*
 * Tests Resample2 and Resample. For each kernel, the output is compared against a reference
 * picture computed in doubles from the library's own KernelWeight, KernelRadius and
 * FoldCoordinate. Further checks use exact results for box and bilinear, and show how each
 * overflow method treats the edges. The remaining tests cover the depth the result takes, refusals
 * that leave the picture intact, output into a separate destination, and the plain nearest mode of
 * Resample.
 */
#include "imagekit/ops/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagekit/ops/pixel_interpolation.h"
#include "tests/imagekit/ops/pixel_lists.h"
#include "tests/imagekit/test_pictures.h"

namespace {

using imagekit::InterpolationMethod;
using imagekit_test::Colours;
using imagekit_test::MakeRgb;

// One axis of the reference: full double-precision weights of each output position,
// taken straight from the kernel, with positions folded back by the overflow method.
std::vector<std::vector<std::pair<std::int64_t, double>>> ReferenceAxis(InterpolationMethod method,
                                                                          std::int64_t source, std::int64_t target,
                                                                          bool averaging,
                                                                          imagekit::OverflowMethod overflow) {
  // scale is source pixels per output pixel. With averaging and shrinking, the kernel is widened
  // by scale, so each output pixel gathers every source pixel under its footprint. Enlarging or
  // not averaging keeps the kernel at unit width.
  const double scale = static_cast<double>(source) / static_cast<double>(target);
  const double stretch = averaging ? std::max(scale, 1.0) : 1.0;
  const double radius = imagekit::KernelRadius(method) * stretch;
  std::vector<std::vector<std::pair<std::int64_t, double>>> axis(static_cast<std::size_t>(target));
  for (std::int64_t i = 0; i < target; ++i) {
    // This lines up pixel centres. Doubling 3 to 6 gives scale 0.5, so output 0 centres on -0.25
    // and output 1 on 0.25.
    const double centre = (static_cast<double>(i) + 0.5) * scale - 0.5;
    double total = 0.0;
    auto& taps = axis[static_cast<std::size_t>(i)];
    // The loop runs one pixel past the radius on each side, so taps at the boundary are not lost
    // to flooring. Zero weights are skipped.
    for (auto p = static_cast<std::int64_t>(std::floor(centre - radius)) - 1; p <= centre + radius + 1; ++p) {
      const double w = imagekit::KernelWeight(method, (static_cast<double>(p) - centre) / stretch);
      if (w == 0.0) continue;
      // The fold is dereferenced, so the overflow method must be one that always returns a
      // coordinate, as Repeat does here.
      taps.emplace_back(*imagekit::FoldCoordinate(static_cast<long>(p), static_cast<long>(source), overflow), w);
      total += w;
    }
    // Each output's weights are normalised to sum to one, as the library is checked to do.
    for (auto& tap : taps) tap.second /= total;
  }
  return axis;
}

// Every channel, alpha included, of the reference picture, computed as a full 2-D sum;
// colours are weighted by opacity unless every tap is transparent.
std::vector<double> ReferenceResample(const CxImage& source, std::uint32_t width, std::uint32_t height,
                                      InterpolationMethod method, bool averaging) {
  // The reference uses only Repeat, so each comparison below passes kOverflowRepeat as well.
  const auto overflow = imagekit::kOverflowRepeat;
  const auto xs = ReferenceAxis(method, source.GetWidth(), width, averaging, overflow);
  const auto ys = ReferenceAxis(method, source.GetHeight(), height, averaging, overflow);
  std::vector<double> out;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // weighted sums colour times opacity, and plain sums colour alone. plain is used when the
      // taps are effectively clear.
      double weighted[3] = {}, plain[3] = {}, opacity = 0.0;
      for (const auto& [row, wy] : ys[y]) {
        for (const auto& [column, wx] : xs[x]) {
          const RgbQuad c =
              source.GetPixelColor(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
          const double channels[3] = {double(c.r), double(c.g), double(c.b)};
          for (int k = 0; k < 3; ++k) {
            weighted[k] += wx * wy * c.a * channels[k];
            plain[k] += wx * wy * channels[k];
          }
          opacity += wx * wy * c.a;
        }
      }
      // Below half a level of opacity, dividing by it would amplify noise, so the unweighted
      // colour is used. Clamping keeps the overshoot of negative kernel lobes within 0..255.
      for (int k = 0; k < 3; ++k) out.push_back(std::clamp(opacity >= 0.5 ? weighted[k] / opacity : plain[k], 0.0, 255.0));
      out.push_back(std::clamp(opacity, 0.0, 255.0));
    }
  }
  return out;
}

struct PatternCase {
  std::uint32_t sourceWidth, sourceHeight, width, height;
  bool averaging;
};

// The stated error: at most 1 level per channel from the double-precision reference.
constexpr double kMaxLevelError = 1.0;

// The last bool of Resample2 is passed as !averaging, so true there turns averaging off. Cases
// cover an uneven shrink with and without averaging, an enlargement, and a change on one axis
// only.
TEST(Resample2, EveryKernelMatchesADoublePrecisionReference) {
  const PatternCase cases[] = {
      {40, 30, 13, 7, true},   // shrink by an uneven factor
      {40, 30, 13, 7, false},  // the same without averaging
      {9, 7, 20, 15, true},    // enlarge
      {24, 24, 24, 11, true},  // one axis only
  };
  // The loop starts one past kFirstInterpolation, so that value is not tested here.
  for (int m = imagekit::kFirstInterpolation + 1; m <= imagekit::kLastInterpolation; ++m) {
    const auto method = static_cast<InterpolationMethod>(m);
    for (const PatternCase& c : cases) {
      CxImage source = imagekit_test::MakeRgbPicture(c.sourceWidth, c.sourceHeight);
      // The alpha ramp gives a range of opacities, so the opacity weighting is exercised.
      imagekit_test::AddAlphaRamp(source);
      const std::vector<double> expected = ReferenceResample(source, c.width, c.height, method, c.averaging);
      CxImage image;
      // Resample2 works in place, so a copy is resampled and the source stays as the reference's
      // input.
      image.Copy(source);
      ASSERT_TRUE(imagekit::Resample2(image, static_cast<std::int32_t>(c.width), static_cast<std::int32_t>(c.height),
                                      method, imagekit::kOverflowRepeat, nullptr, !c.averaging));
      const std::vector<RgbQuad> actual = Colours(image);
      // The reference stores four doubles per pixel: red, green, blue and alpha.
      ASSERT_EQ(actual.size() * 4, expected.size());
      double worst = 0.0;
      for (std::size_t i = 0; i < actual.size(); ++i) {
        const double channels[4] = {double(actual[i].r), double(actual[i].g), double(actual[i].b),
                                    double(actual[i].a)};
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(channels[k] - expected[i * 4 + k]));
      }
      EXPECT_LE(worst, kMaxLevelError) << "method " << m << " " << c.sourceWidth << "x" << c.sourceHeight << " -> "
                                       << c.width << "x" << c.height << " averaging " << c.averaging;
    }
  }
}

// The source has no alpha ramp, so only colour is compared. The reference is computed before
// Resample2 overwrites the source.
TEST(Resample2, ThreadedBandsMatchTheReference) {
  // Large enough to be split over threads.
  CxImage source = imagekit_test::MakeRgbPicture(1200, 800);
  const std::vector<double> expected = ReferenceResample(source, 500, 340, imagekit::kInterpolationLanczos, true);
  ASSERT_TRUE(imagekit::Resample2(source, 500, 340, imagekit::kInterpolationLanczos));
  const std::vector<RgbQuad> actual = Colours(source);
  for (std::size_t i = 0; i < actual.size(); ++i) {
    ASSERT_NEAR(actual[i].r, expected[i * 4], kMaxLevelError) << i;
    ASSERT_NEAR(actual[i].g, expected[i * 4 + 1], kMaxLevelError) << i;
    ASSERT_NEAR(actual[i].b, expected[i * 4 + 2], kMaxLevelError) << i;
  }
}

TEST(Resample2, KnownAveragesAndInterpolations) {
  const RgbQuad k{0, 0, 0, 255};
  const RgbQuad w{255, 255, 255, 255};
  // Box halving: each new pixel is the mean of its 2 x 2 cell.
  CxImage box = MakeRgb(4, {k, w, w, w,  //
                            k, k, w, k});
  // The left cell (k, w, k, k) gives 255 / 4 = 63.75, rounded to 64. The right cell (w, w, w, k)
  // gives 191.25, rounded to 191.
  ASSERT_TRUE(imagekit::Resample2(box, 2, 1, imagekit::kInterpolationBox));
  EXPECT_EQ(Colours(box), (std::vector<RgbQuad>{{64, 64, 64, 255}, {191, 191, 191, 255}}));
  // A clear black pixel lends no colour to its opaque white neighbour.
  CxImage clear = MakeRgb(2, {RgbQuad{0, 0, 0, 0}, w}, true);
  ASSERT_TRUE(imagekit::Resample2(clear, 1, 1, imagekit::kInterpolationBox));
  // Opacity is (0 + 255) / 2 = 127.5, rounded to 128, and only the opaque white gives colour.
  EXPECT_EQ(Colours(clear), (std::vector<RgbQuad>{{255, 255, 255, 128}}));
  // Bilinear doubling of 0, 100, 200: the new centres fall a quarter pixel from the old.
  CxImage ramp = MakeRgb(3, {{0, 0, 0, 255}, {100, 100, 100, 255}, {200, 200, 200, 255}});
  ASSERT_TRUE(imagekit::Resample2(ramp, 6, 1, imagekit::kInterpolationBilinear));
  std::vector<std::uint8_t> reds;
  for (const RgbQuad& c : Colours(ramp)) reds.push_back(c.r);
  // The centres -0.25, 0.25, 0.75, 1.25, 1.75 and 2.25 give 0 (repeated edge), 25, 75, 125, 175
  // and 200.
  EXPECT_EQ(reds, (std::vector<std::uint8_t>{0, 25, 75, 125, 175, 200}));
}

// The 12 x 10 picture is enlarged to 30 x 25, and column 29 of row 12 is sampled at the right
// edge. Repeat and Mirror see only white there. Wrap brings column 0's black around, and Color and
// Background take the black replacement given as the last argument. Transparent adds an alpha
// plane that fades at the corners.
TEST(Resample2, OverflowMethodsDecideTheEdges) {
  // A white picture with a black left column, enlarged with Lanczos: the right edge meets
  // black only when the picture wraps or takes the black replacement colour.
  struct Case {
    int overflow;
    bool rightEdgeDarkened;
    bool hasAlpha;
  };
  const Case cases[] = {{imagekit::kOverflowRepeat, false, false}, {imagekit::kOverflowMirror, false, false},
                        {imagekit::kOverflowWrap, true, false},    {imagekit::kOverflowColor, true, false},
                        {imagekit::kOverflowBackground, true, false}, {imagekit::kOverflowTransparent, false, true}};
  for (const Case& c : cases) {
    std::vector<RgbQuad> pixels(12 * 10, RgbQuad{255, 255, 255, 255});
    for (std::size_t row = 0; row < 10; ++row) pixels[row * 12] = RgbQuad{0, 0, 0, 255};
    CxImage image = MakeRgb(12, pixels);
    ASSERT_TRUE(imagekit::Resample2(image, 30, 25, imagekit::kInterpolationLanczos, c.overflow, nullptr, false,
                                    RgbQuad{0, 0, 0, 255}));
    const RgbQuad right = image.GetPixelColor(29, 12);
    EXPECT_EQ(right.r < 250, c.rightEdgeDarkened) << "overflow " << c.overflow << " red " << int(right.r);
    EXPECT_EQ(image.AlphaIsValid(), c.hasAlpha) << c.overflow;
    if (c.hasAlpha) {
      EXPECT_LT(image.GetPixelColor(29, 0).a, 255) << "corner fades out";
      EXPECT_EQ(image.GetPixelColor(15, 12).a, 255) << "middle stays opaque";
    }
  }
}

// An 8-bit paletted picture with a transparent index comes back as 24 bits with alpha. A grey
// picture stays 8-bit grey. Nearest enlargement of a 4-bit picture keeps its depth and its exact
// palette.
TEST(Resample2, DepthsAfterResampling) {
  CxImage paletted = imagekit_test::MakePalettePicture(20, 10, 8);
  paletted.SetTransIndex(3);
  ASSERT_TRUE(imagekit::Resample2(paletted, 7, 4));
  EXPECT_EQ(paletted.GetBpp(), 24u);
  EXPECT_TRUE(paletted.AlphaIsValid()) << "the transparent index becomes opacity";

  CxImage grey = imagekit_test::MakeGreyPicture(20, 10);
  ASSERT_TRUE(imagekit::Resample2(grey, 7, 4, imagekit::kInterpolationMitchell));
  EXPECT_EQ(grey.GetBpp(), 8u);
  EXPECT_TRUE(grey.IsGrayScale());

  CxImage nibbles = imagekit_test::MakePalettePicture(20, 10, 4);
  const std::vector<RgbQuad> palette = nibbles.GetPalette();
  ASSERT_TRUE(imagekit::Resample2(nibbles, 40, 20, imagekit::kInterpolationNearest));
  EXPECT_EQ(nibbles.GetBpp(), 4u);
  EXPECT_EQ(nibbles.GetPalette(), palette);
}

// The nearest mode halving 4 pixels picks the second of each pair (b and d), and doubling repeats
// each pixel. Bilinear, bicubic and even mode 7 all succeed and give the asked width.
TEST(Resample, PlainNearestModeCopiesPixels) {
  const RgbQuad a{10, 0, 0, 255}, b{20, 0, 0, 255}, c{30, 0, 0, 255}, d{40, 0, 0, 255};
  CxImage shrink = MakeRgb(4, {a, b, c, d});
  ASSERT_TRUE(imagekit::Resample(shrink, 2, 1, imagekit::kResampleNearest));
  EXPECT_EQ(Colours(shrink), (std::vector<RgbQuad>{b, d}));
  CxImage grow = MakeRgb(3, {a, b, c});
  ASSERT_TRUE(imagekit::Resample(grow, 6, 1));
  EXPECT_EQ(Colours(grow), (std::vector<RgbQuad>{a, a, b, b, c, c}));
  for (const int mode : {int{imagekit::kResampleBilinear}, int{imagekit::kResampleBicubic}, 7}) {
    CxImage other = MakeRgb(3, {a, b, c});
    ASSERT_TRUE(imagekit::Resample(other, 5, 2, mode)) << mode;
    EXPECT_EQ(other.GetWidth(), 5u);
  }
}

// Refused inputs include zero or negative sizes, method 0 or 19 (outside 1..18), overflow 0 or 7,
// and a width of 70000. Each leaves an error text and the same pixels. Empty pictures and a zero
// width for Resample are refused too.
TEST(Resample2, RefusalsLeaveThePictureAlone) {
  struct Case {
    std::int32_t width, height;
    int method, overflow;
  };
  const Case cases[] = {{0, 5, 5, 5},  {5, 0, 5, 5},  {-3, 5, 5, 5}, {5, 5, 0, 5},
                        {5, 5, 19, 5}, {5, 5, 5, 0},  {5, 5, 5, 7},  {70000, 2, 5, 5}};
  for (const Case& c : cases) {
    CxImage image = imagekit_test::MakeRgbPicture(8, 6);
    const std::vector<RgbQuad> before = Colours(image);
    EXPECT_FALSE(imagekit::Resample2(image, c.width, c.height, c.method, c.overflow)) << c.width << " " << c.method;
    EXPECT_FALSE(image.GetLastError().empty());
    EXPECT_EQ(Colours(image), before);
  }
  CxImage empty;
  EXPECT_FALSE(imagekit::Resample2(empty, 4, 4));
  EXPECT_FALSE(imagekit::Resample(empty, 4, 4));
  CxImage image = imagekit_test::MakeRgbPicture(8, 6);
  EXPECT_FALSE(imagekit::Resample(image, 0, 4));
}

// With a destination, the result and the horizontal resolution go there and the source's pixels
// stay as they were.
TEST(Resample2, DestinationTakesTheResultAndTheSourceStays) {
  CxImage image = imagekit_test::MakeRgbPicture(8, 6);
  image.SetXDPI(300);
  const std::vector<RgbQuad> before = Colours(image);
  CxImage destination;
  ASSERT_TRUE(imagekit::Resample2(image, 4, 3, imagekit::kInterpolationCatmullRom, imagekit::kOverflowRepeat,
                                  &destination));
  EXPECT_EQ(Colours(image), before);
  EXPECT_EQ(destination.GetWidth(), 4u);
  EXPECT_EQ(destination.GetXDPI(), 300);
  // The same size changes nothing, whatever the kernel.
  ASSERT_TRUE(imagekit::Resample2(image, 8, 6, imagekit::kInterpolationBSpline));
  EXPECT_EQ(Colours(image), before);
}

}  // namespace
