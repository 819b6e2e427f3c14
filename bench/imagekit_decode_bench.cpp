// Decoding 24-megapixel JPEG, PNG and TIFF files with the imaging kit, beside ImageMagick
// (convert ... null:) and libvips (vips avg) decoding the same files; JPEG also shrunk on load
// by 8 (the kit's scaled decode against ImageMagick's -define jpeg:size).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "imagekit/image.h"
#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// 6000 × 4000 is 24,000,000 pixels, so at 24 bits each decode produces 72,000,000 bytes of pixel
// data.
constexpr std::uint32_t kWidth = 6000, kHeight = 4000;

// The three files, written once by the kit from a picture with gradients and texture.
class BenchFiles {
 public:
  BenchFiles() {
    CxImage picture;
    picture.Create(kWidth, kHeight, 24);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      std::uint8_t* row = picture.GetRow(y);
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        // The first byte steps every 24 columns and the second every 16 rows, and each reaches 249
        // at the far edge (5999/24 and 3999/16).
        row[3 * x] = static_cast<std::uint8_t>(x / 24);
        row[3 * x + 1] = static_cast<std::uint8_t>(y / 16);
        // The shift binds tighter than ^, so this is ((x*y) >> 9) ^ (x + y) truncated to eight
        // bits. x*y is at most 23,990,001, so it fits in 32 bits.
        row[3 * x + 2] = static_cast<std::uint8_t>((x * y) >> 9 ^ (x + y));
      }
    }
    picture.SetCodecOption(5, imagekit::kFormatTiff);
    picture.Save(Path(imagekit::kFormatJpeg), imagekit::kFormatJpeg);
    picture.Save(Path(imagekit::kFormatPng), imagekit::kFormatPng);
    picture.Save(Path(imagekit::kFormatTiff), imagekit::kFormatTiff);
  }
  fs::path Path(ImageFormat format) const {
    // Any format other than JPEG or PNG maps to big.tif.
    const char* name = format == imagekit::kFormatJpeg ? "big.jpg" : format == imagekit::kFormatPng ? "big.png" : "big.tif";
    return scratch_.path() / name;
  }

 private:
  testsupport::ScratchFolder scratch_;
};

// The files are built on first use, and every caller asks for a path before its timed loop.
const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

void KitDecode(benchmark::State& state, ImageFormat format, std::uint8_t scale) {
  const fs::path path = Files().Path(format);
  for (auto _ : state) {
    // A new image each iteration means no decoded data carries over between runs.
    CxImage image;
    // Scale 1 decodes at full size. Scale 8 gives 750 × 500, the size ImageMagick is asked for
    // with jpeg:size=750x500.
    image.SetJpegScale(scale);
    if (!image.Load(path, format)) state.SkipWithError(image.GetLastError().c_str());
    // Reading the first row keeps the decode from being optimised away.
    benchmark::DoNotOptimize(image.GetRow(0));
  }
}

// Times one run of an external program per iteration.
void ToolDecode(benchmark::State& state, const char* tool, std::vector<std::string> arguments) {
  // The tool is looked up only in /usr/bin and /bin. An empty path means it was not found, and the
  // benchmark is skipped.
  const fs::path program = platform::FindTool(tool, platform::ToolSearchPlaces{{}, "/usr/bin:/bin"});
  if (program.empty()) {
    state.SkipWithError("tool missing");
    return;
  }
  for (auto _ : state) {
    platform::ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    // Only RunProcess is timed, so process start-up and exit count toward each manual time but
    // building the request does not.
    const auto start = std::chrono::steady_clock::now();
    const platform::ProcessResult result = platform::RunProcess(request);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!result.Succeeded()) state.SkipWithError(result.output.text.c_str());
  }
}

void Kit(benchmark::State& state) { KitDecode(state, static_cast<ImageFormat>(state.range(0)), 1); }
void KitJpegShrink8(benchmark::State& state) { KitDecode(state, imagekit::kFormatJpeg, 8); }
void ImageMagick(benchmark::State& state) {
  ToolDecode(state, "convert", {Files().Path(static_cast<ImageFormat>(state.range(0))).string(), "null:"});
}
void ImageMagickJpegSize(benchmark::State& state) {
  ToolDecode(state, "convert",
             {"-define", "jpeg:size=750x500", Files().Path(imagekit::kFormatJpeg).string(), "null:"});
}
void Vips(benchmark::State& state) {
  ToolDecode(state, "vips", {"avg", Files().Path(static_cast<ImageFormat>(state.range(0))).string()});
}

void Formats(benchmark::internal::Benchmark* benchmark) {
  // The format enum values become the arguments, cast back from state.range(0), and are labelled
  // "format" in the output.
  benchmark->ArgName("format")->Arg(imagekit::kFormatJpeg)->Arg(imagekit::kFormatPng)->Arg(imagekit::kFormatTiff);
  benchmark->Unit(benchmark::kMillisecond)->Iterations(5);
}

// The kit uses wall time so that it compares with the tools' manual times, which are wall times of
// whole processes.
BENCHMARK(Kit)->Apply(Formats)->UseRealTime();
BENCHMARK(ImageMagick)->Apply(Formats)->UseManualTime();
BENCHMARK(Vips)->Apply(Formats)->UseManualTime();
BENCHMARK(KitJpegShrink8)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(ImageMagickJpegSize)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
