/*
 * These tests check the interpolation kernels and the per-axis weight tables built from them.
 * AllMethods takes every value from kFirstInterpolation to kLastInterpolation, so each kernel test
 * runs over every method in that range. ComputeAxisWeights returns, for each output position i, a
 * first source index first[i] and taps weights stored together, where weights[i * taps + k]
 * applies to source first[i] + k. The tests check that weights sum to one, that averaging covers
 * each cell when shrinking, support radius and symmetry, exactness at whole distances, and that
 * Resample2 reproduces a constant picture.
 */
#include "imagekit/ops/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagekit/ops/resample.h"
#include "imagekit/ops/resample_filter.h"

namespace {

using imagekit::InterpolationMethod;

std::vector<InterpolationMethod> AllMethods() {
  std::vector<InterpolationMethod> methods;
  for (int m = imagekit::kFirstInterpolation; m <= imagekit::kLastInterpolation; ++m) {
    methods.push_back(static_cast<InterpolationMethod>(m));
  }
  return methods;
}

// A source length, a target length, and whether averaging is asked for. The cases cover shrinking,
// enlarging, nearly equal sizes, shrinking to 1, growing from 1, and exact halving.
struct AxisCase {
  std::uint32_t source, target;
  bool averaging;
};

const AxisCase kAxisCases[] = {{100, 7, true}, {100, 7, false}, {9, 40, true}, {31, 30, true}, {5, 1, true},
                               {1, 6, true},   {64, 32, true},  {64, 32, false}};

TEST(InterpolationKernels, EveryOutputsWeightsSumToOne) {
  for (const InterpolationMethod method : AllMethods()) {
    for (const AxisCase& c : kAxisCases) {
      const imagekit::AxisWeights axis = imagekit::ComputeAxisWeights(method, c.source, c.target, c.averaging);
      // first holds one entry per output, and the weights array holds taps entries per output.
      ASSERT_EQ(axis.first.size(), c.target);
      ASSERT_EQ(axis.weights.size(), c.target * axis.taps);
      for (std::uint32_t i = 0; i < c.target; ++i) {
        double sum = 0.0;
        for (std::size_t k = 0; k < axis.taps; ++k) sum += axis.weights[i * axis.taps + k];
        // A sum of 1 within 1e-5 is what keeps a flat area flat after resampling.
        EXPECT_NEAR(sum, 1.0, 1e-5) << "method " << method << " " << c.source << "->" << c.target << " output " << i;
      }
    }
  }
}

TEST(InterpolationKernels, ShrinkingWithAveragingCoversTheWholeCell) {
  // A box kernel stretched by 4 takes exactly the four source positions of each cell.
  const imagekit::AxisWeights axis = imagekit::ComputeAxisWeights(imagekit::kInterpolationBox, 16, 4, true);
  // With averaging, the box kernel is widened by the scale factor of 16 / 4 = 4. Output 1, for
  // example, takes sources 4 to 7 at 0.25 each, and any other tap is exactly 0.
  for (std::uint32_t i = 0; i < 4; ++i) {
    float sum = 0.0f;
    for (std::size_t k = 0; k < axis.taps; ++k) {
      const std::int64_t position = axis.first[i] + static_cast<std::int64_t>(k);
      const float w = axis.weights[i * axis.taps + k];
      if (position >= 4 * i && position < 4 * (i + 1)) {
        EXPECT_NEAR(w, 0.25f, 1e-6) << i << "," << k;
      } else {
        EXPECT_EQ(w, 0.0f) << i << "," << k;
      }
      sum += w;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6);
  }
  // Without averaging only the positions beside the centre count.
  const imagekit::AxisWeights point = imagekit::ComputeAxisWeights(imagekit::kInterpolationBilinear, 16, 4, false);
  // Without averaging, the bilinear kernel keeps its own width of 2 taps, whatever the scale.
  EXPECT_EQ(point.taps, 2u);
}

TEST(InterpolationKernels, KernelsVanishOutsideTheirRadius) {
  for (const InterpolationMethod method : AllMethods()) {
    const double radius = imagekit::KernelRadius(method);
    // Each kernel must be positive at 0 and exactly 0 just beyond its radius on either side.
    EXPECT_GT(imagekit::KernelWeight(method, 0.0), 0.0) << method;
    EXPECT_EQ(imagekit::KernelWeight(method, radius + 1e-3), 0.0) << method;
    EXPECT_EQ(imagekit::KernelWeight(method, -radius - 1e-3), 0.0) << method;
    for (const double x : {0.25, 0.5, 1.3, 1.9}) {
      // The kernels must be even functions, checked at both fractional and larger distances.
      EXPECT_DOUBLE_EQ(imagekit::KernelWeight(method, x), imagekit::KernelWeight(method, -x)) << method;
    }
  }
}

TEST(InterpolationKernels, InterpolatingKernelsKeepSamplesAtScaleOne) {
  // These kernels are 1 at 0 and 0 at every other whole distance.
  const InterpolationMethod interpolating[] = {
      imagekit::kInterpolationBilinear, imagekit::kInterpolationBicubic, imagekit::kInterpolationBicubicSoft,
      imagekit::kInterpolationLanczos,  imagekit::kInterpolationHermite, imagekit::kInterpolationHamming,
      imagekit::kInterpolationSinc,     imagekit::kInterpolationBlackman, imagekit::kInterpolationCatmullRom,
      imagekit::kInterpolationHanning,  imagekit::kInterpolationPower};
  for (const InterpolationMethod method : interpolating) {
    // Methods not listed here are not held to this rule.
    EXPECT_NEAR(imagekit::KernelWeight(method, 0.0), 1.0, 1e-12) << method;
    for (const double x : {1.0, 2.0, 3.0}) EXPECT_NEAR(imagekit::KernelWeight(method, x), 0.0, 1e-12) << method;
  }
}

TEST(InterpolationKernels, EveryKernelReproducesAConstantPicture) {
  // The alpha of 200 makes the alpha channel go through the kernels as well.
  const RgbQuad colour{37, 150, 220, 200};
  struct Size {
    std::int32_t width, height;
  };
  const Size sizes[] = {{5, 3}, {31, 20}, {7, 17}, {1, 1}};
  const int overflows[] = {imagekit::kOverflowRepeat, imagekit::kOverflowWrap, imagekit::kOverflowMirror,
                           imagekit::kOverflowColor};
  for (const InterpolationMethod method : AllMethods()) {
    for (const Size size : sizes) {
      for (const int overflow : overflows) {
        for (const bool disableAveraging : {false, true}) {
          CxImage image;
          ASSERT_TRUE(image.Create(13, 9, 24));
          image.AlphaCreate();
          for (std::uint32_t y = 0; y < 9; ++y) {
            for (std::uint32_t x = 0; x < 13; ++x) image.SetPixelColor(x, y, colour);
          }
          // The last argument gives the overflow colour the same value as the picture, so the
          // colour mode can keep the result constant too. Exact equality at every pixel means
          // rounding must not drift from the input.
          ASSERT_TRUE(imagekit::Resample2(image, size.width, size.height, method, overflow, nullptr, disableAveraging,
                                          colour));
          ASSERT_EQ(image.GetWidth(), static_cast<std::uint32_t>(size.width));
          ASSERT_EQ(image.GetHeight(), static_cast<std::uint32_t>(size.height));
          for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
            for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
              ASSERT_EQ(image.GetPixelColor(x, y), colour)
                  << "method " << method << " overflow " << overflow << " at " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

}  // namespace
