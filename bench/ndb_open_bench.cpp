// Opening a mailbox to its full folder tree with every folder counted through the node
// database reader, beside one sequential read of the same file and libpff's open alone.
// Run the sequential read first so the file is in the page cache for the others.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mail/ndb/folder_tree.h"
#include "mail/pff/libpff_loader.h"

namespace fs = std::filesystem;

namespace {

const fs::path kEnron = fs::path(TAMBLET_FIXTURE_DIR) / "enron.pst";
// The run names below call this mailbox generated_1gb.
const fs::path kGenerated = TAMBLET_GENERATED_MAILBOX;

// A missing mailbox skips the benchmark with an error rather than failing, and every benchmark
// calls this first and returns at once.
bool Present(benchmark::State& state, const fs::path& path) {
  if (fs::exists(path)) return true;
  state.SkipWithError("mailbox missing");
  return false;
}

// Reads the whole file in 1 MiB chunks until read returns 0 or less; the total goes to
// DoNotOptimize so the reads are kept.
void SequentialRead(benchmark::State& state, const fs::path& path) {
  if (!Present(state, path)) return;
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  // Bytes processed are iterations times the file's current size, so the report shows read
  // throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}

// Each pass opens the file anew and sums messageCount over the listed folders.
void NdbFolderTree(benchmark::State& state, const fs::path& path) {
  if (!Present(state, path)) return;
  size_t messages = 0;
  for (auto _ : state) {
    std::string refusal;
    auto file = ndb::NdbFile::Open(path, refusal);
    if (!file) {
      // When Open returns null, refusal holds the reason, and it becomes the skip message.
      state.SkipWithError(refusal.c_str());
      return;
    }
    // Reset on each pass, so the counter shows one open's total and not a sum over all iterations.
    messages = 0;
    for (const ndb::FolderSummary& folder : ndb::ListFolderTree(*file)) messages += folder.messageCount;
  }
  state.counters["messages"] = static_cast<double>(messages);
}

// The library is loaded once, before timing; each pass times only initializing a handle, opening
// the file read-only, closing it and freeing the handle and error.
void LibpffOpenAlone(benchmark::State& state, const fs::path& path) {
  if (!Present(state, path)) return;
  fs::path library;
  std::string error;
  if (!LoadLibpff(library, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const LibpffApi& api = GetLibpffApi();
  for (auto _ : state) {
    LibpffFile* file = nullptr;
    LibpffError* failure = nullptr;
    api.libpff_file_initialize(&file, &failure);
    // In libpff a return of 1 means success, so close is called only after an open that succeeded.
    if (api.libpff_file_open_wide(file, path.c_str(), api.libpff_get_access_flags_read(), &failure) == 1) {
      api.libpff_file_close(file, &failure);
    }
    api.libpff_file_free(&file, &failure);
    // Frees whatever error object any of the calls above filled in.
    api.libpff_error_free(&failure);
  }
}

}  // namespace

// Google Benchmark runs registered benchmarks in order by default, so the sequential read for each
// mailbox runs before its other two and leaves the file in the page cache.
BENCHMARK_CAPTURE(SequentialRead, generated_1gb, kGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NdbFolderTree, generated_1gb, kGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibpffOpenAlone, generated_1gb, kGenerated)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(SequentialRead, enron, kEnron)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NdbFolderTree, enron, kEnron)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibpffOpenAlone, enron, kEnron)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
