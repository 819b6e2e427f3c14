// The imaging kit's resampling alone, in memory: a 24-megapixel picture to 1024 x 683 with
// several kernels, with and without averaging, and the quick integer shrink.
#include <benchmark/benchmark.h>

#include "bench/textured_picture.h"
#include "imagekit/image.h"
#include "imagekit/ops/quick_shrink.h"
#include "imagekit/ops/resample.h"

namespace {

// The source is 6000 x 4000, 24 megapixels; the target keeps its 3:2 shape, since 1024 * 4000 /
// 6000 = 682.67, which rounds up to 683.
constexpr std::uint32_t kWidth = 6000, kHeight = 4000;
constexpr std::int32_t kTargetWidth = 1024, kTargetHeight = 683;

// A function-local static, so the textured picture is generated once, on first use, and that cost
// stays out of every timed loop.
const CxImage& Source() {
  static const CxImage picture = bench::MakeTexturedPicture(kWidth, kHeight);
  return picture;
}

// state.range(0) is the interpolation method and state.range(1) the averaging switch, in the order
// the Args rows below give them.
void Resample2(benchmark::State& state) {
  const auto method = static_cast<int>(state.range(0));
  const bool averaging = state.range(1) != 0;
  CxImage source;
  source.Copy(Source());
  for (auto _ : state) {
    // A fresh result on each pass, so allocating the output is timed along with the resampling.
    CxImage result;
    // The last argument is the negation of averaging, so the row with averaging 0 passes true.
    if (!imagekit::Resample2(source, kTargetWidth, kTargetHeight, method, imagekit::kOverflowRepeat, &result,
                             !averaging)) {
      state.SkipWithError(source.GetLastError().c_str());
    }
    // Reading row 0 through DoNotOptimize keeps the result observable, so the work cannot be
    // dropped.
    benchmark::DoNotOptimize(result.GetRow(0));
  }
}

void QIShrink(benchmark::State& state) {
  CxImage source;
  source.Copy(Source());
  for (auto _ : state) {
    CxImage result;
    imagekit::QIShrink(source, kTargetWidth, kTargetHeight, &result);
    benchmark::DoNotOptimize(result.GetRow(0));
  }
}

// Three kernels with averaging, then bicubic soft again without it, so the cost of averaging can
// be read off one kernel.
BENCHMARK(Resample2)
    ->ArgNames({"method", "averaging"})
    ->Args({imagekit::kInterpolationBilinear, 1})
    ->Args({imagekit::kInterpolationBicubicSoft, 1})
    ->Args({imagekit::kInterpolationLanczos, 1})
    ->Args({imagekit::kInterpolationBicubicSoft, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(QIShrink)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
