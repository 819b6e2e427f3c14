// Writing many export files of one name, which are renamed a_1.pdf, a_2.pdf and on, against
// the same number of files with distinct names; the ratio shows whether renaming stays
// linear.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "mail/export/export_destination.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

void WriteFiles(benchmark::State& state, bool sameName) {
  const auto count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto scratch = std::make_unique<testsupport::ScratchFolder>();
    auto destination = std::make_unique<ExportDestination>(scratch->path() / "out");
    fs::path written;
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      const std::string name = sameName ? "a.pdf" : "a" + std::to_string(i) + ".pdf";
      destination->WriteFile({}, name, false, "x", written);
    }
    state.PauseTiming();
    destination.reset();
    scratch.reset();  // the files go outside the timing
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_FilesOfOneName(benchmark::State& state) { WriteFiles(state, true); }
void BM_FilesOfDistinctNames(benchmark::State& state) { WriteFiles(state, false); }

BENCHMARK(BM_FilesOfOneName)->Arg(10100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilesOfDistinctNames)->Arg(10100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
