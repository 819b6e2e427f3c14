// The window's road from a mailbox path to a folder tree with every folder counted (the
// open thread, then the counting thread's reports), from the node database where its reader
// accepts the file and through the PST library's own walk, beside one sequential read of the
// same file, and beside the PST library's own open of the file alone (what the road cannot go
// below while it opens through the library). All run with the file in the page cache, on the
// largest fixture or on the mailbox that TAMBLET_BENCH_MAILBOX names
// (scripts/make_test_mailbox.sh writes a 1 GB one).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/pff/libpff_api.h"
#include "mail/pff/libpff_loader.h"
#include "shell/window/archive_opener.h"
#include "shell/window/folder_counter.h"

namespace fs = std::filesystem;

namespace {

fs::path BenchMailbox() {
  if (const char* named = std::getenv("TAMBLET_BENCH_MAILBOX")) return named;
  return fs::path(TAMBLET_FIXTURE_DIR) / "pstextractortest@outlook.com.ost";
}

const fs::path kMailbox = BenchMailbox();

// Reads the whole file in 1 MiB steps, as cat does; the byte count.
std::size_t ReadSequentially(const fs::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<char> buffer(1 << 20);
  std::size_t total = 0;
  for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;) total += got;
  close(fd);
  return total;
}

// Waits for one worker report.
class Signal {
 public:
  void Raise() {
    std::lock_guard<std::mutex> lock(mutex_);
    raised_ = true;
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return raised_; });
    raised_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

void OpenToCountedTree(benchmark::State& state, bool treeFromNodeDatabase) {
  if (!fs::exists(kMailbox)) {
    state.SkipWithError("fixture missing");
    return;
  }
  ReadSequentially(kMailbox);  // into the page cache
  std::size_t folders = 0;
  bool servedByNodeDatabase = false;
  for (auto _ : state) {
    PstArchive archive;
    archive.countAttachments = true;
    archive.treeFromNodeDatabase = treeFromNodeDatabase;
    ArchiveOpener opener;
    Signal opened;
    bool ok = false;
    opener.Start(archive, kMailbox, [&](bool success, const std::string&) {
      ok = success;
      opened.Raise();
    });
    opened.Wait();
    opener.Finish();
    if (!ok) {
      state.SkipWithError("open failed");
      return;
    }
    Signal counted;
    FolderCounter counter(archive);
    counter.Start([&](int32_t, bool final) {
      if (final) counted.Raise();
    });
    counted.Wait();
    counter.Stop();
    folders = archive.folders.size();
    servedByNodeDatabase = archive.nodeDatabase != nullptr;
  }
  state.counters["folders"] = static_cast<double>(folders);
  state.counters["node_database"] = servedByNodeDatabase ? 1 : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs::file_size(kMailbox)));
}

void SequentialRead(benchmark::State& state) {
  if (!fs::exists(kMailbox)) {
    state.SkipWithError("fixture missing");
    return;
  }
  ReadSequentially(kMailbox);
  for (auto _ : state) benchmark::DoNotOptimize(ReadSequentially(kMailbox));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs::file_size(kMailbox)));
}

// libpff_file_open and libpff_file_close, nothing else.
void LibraryOpenAlone(benchmark::State& state) {
  fs::path libraryPath;
  std::string error;
  if (!fs::exists(kMailbox) || !LoadLibpff(libraryPath, error)) {
    state.SkipWithError("fixture or library missing");
    return;
  }
  ReadSequentially(kMailbox);
  const LibpffApi& api = GetLibpffApi();
  for (auto _ : state) {
    LibpffFile* file = nullptr;
    if (api.libpff_file_initialize(&file, nullptr) != 1 ||
        api.libpff_file_open_wide(file, kMailbox.c_str(), api.libpff_get_access_flags_read(),
                                  nullptr) != 1) {
      api.libpff_file_free(&file, nullptr);
      state.SkipWithError("open failed");
      return;
    }
    api.libpff_file_close(file, nullptr);
    api.libpff_file_free(&file, nullptr);
  }
}

}  // namespace

BENCHMARK(LibraryOpenAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(OpenToCountedTree, node_database, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(OpenToCountedTree, library_walk, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
