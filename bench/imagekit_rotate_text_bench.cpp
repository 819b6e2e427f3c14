// Free-angle rotation and text drawing on a photo-sized picture.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imagekit/image.h"
#include "imagekit/ops/draw_text.h"
#include "imagekit/ops/free_rotation.h"

namespace {

// Fills a 24-bit picture three bytes per pixel with x, y and x ^ y cut to 8 bits, so the pattern
// repeats every 256 pixels in each direction.
CxImage Gradient(std::uint32_t width, std::uint32_t height) {
  CxImage image;
  image.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = image.GetRow(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x);
      row[3 * x + 1] = static_cast<std::uint8_t>(y);
      row[3 * x + 2] = static_cast<std::uint8_t>(x ^ y);
    }
  }
  return image;
}

// The source is built once, outside the loop, but the copy into image is inside it, so every timed
// pass pays for the copy as well as the rotation.
void BM_RotateTenDegrees(benchmark::State& state) {
  const CxImage source = Gradient(3000, 2000);
  imagekit::RotateOptions options;
  // state.range(0) chooses the interpolation, giving one run for each Arg row below.
  options.interpolation = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CxImage image = source;
    // 10 degrees is not a multiple of 90, so the rotation has to interpolate pixels.
    benchmark::DoNotOptimize(imagekit::Rotate(image, 10.0f, options));
  }
}
BENCHMARK(BM_RotateTenDegrees)
    ->Arg(imagekit::kInterpolationNearest)
    ->Arg(imagekit::kInterpolationBilinear)
    ->Arg(imagekit::kInterpolationBicubic)
    ->Unit(benchmark::kMillisecond);

void BM_DrawWatermark(benchmark::State& state) {
  const CxImage source = Gradient(3000, 2000);
  imagekit::TextInfo info;
  info.text = L"Copyright 2026\rAll rights reserved";
  info.font = imagekit::TextFont{L"Arial", -48};
  info.drawBox = true;
  info.boxOpacity = 0.7f;
  for (auto _ : state) {
    CxImage image = source;
    // Drawn at x 0 and y 2000, which equals the picture's height.
    benchmark::DoNotOptimize(imagekit::DrawStringEx(image, 0, 2000, info));
  }
}
BENCHMARK(BM_DrawWatermark)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
