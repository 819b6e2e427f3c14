// The window's road from choosing a folder to its first page of rows and to all its rows:
// the loader thread's runs, the pages merged into the message cache as the list asks for
// more, on the largest folder of the largest fixture or of the mailbox that
// TAMBLET_BENCH_MAILBOX names (scripts/make_test_mailbox.sh writes a 1 GB one). Opening is
// left out of the timing and shown as its own counter; TAMBLET_BENCH_ITERATIONS fixes the run
// count, since each run opens the mailbox afresh and a large one takes minutes to open.
// One folder of 100,000 small messages:
//   build/tools/pst_writer --generate --messages 100000 --folders 1
//     --attachment-bytes 512 --max-attachments 0 --random-seed 13
//     --out .cache/mailboxes/paging-100k.pst
#include <benchmark/benchmark.h>

#include <chrono>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "bench/largest_folder.h"
#include "mail/archive/pst_archive.h"
#include "shell/window/message_page_loader.h"
#include "shell/window/message_paging.h"

namespace fs = std::filesystem;

namespace {

fs::path BenchMailbox() {
  if (const char* named = std::getenv("TAMBLET_BENCH_MAILBOX")) return named;
  return fs::path(TAMBLET_FIXTURE_DIR) / "pstextractortest@outlook.com.ost";
}

// The window's queue of worker reports.
class ReportQueue {
 public:
  void PostPage(MessagePage page) {
    std::lock_guard<std::mutex> lock(mutex_);
    pages_.push_back(std::move(page));
    changed_.notify_all();
  }
  void PostDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  // The next page, or nothing once the run has ended and every page was taken.
  std::optional<MessagePage> Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pages_.empty() || done_; });
    if (pages_.empty()) {
      done_ = false;
      return std::nullopt;
    }
    MessagePage page = std::move(pages_.front());
    pages_.pop_front();
    return page;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<MessagePage> pages_;
  bool done_ = false;
};

bool OpenLargestFolder(PstArchive& archive, int32_t& folder) {
  std::string errorText;
  if (!archive.Open(BenchMailbox(), errorText, true)) return false;
  int32_t most = -1;
  folder = CountFoldersForLargest(archive, most);
  return folder >= 0;
}

// Loads the folder as the window does, each run started when the one before has ended
// (the list asks for the next page); stops after the first rows when firstPageOnly.
int64_t LoadFolder(PstArchive& archive, int32_t folder, bool firstPageOnly) {
  ArchivePageSource source(archive);
  MessagePageLoader loader(source);
  MessagePaging paging;
  paging.SetCurrentFolder(folder);
  ReportQueue queue;
  int64_t rows = 0;
  const auto tryAppend = [&archive](MessagePage& page) {
    return archive.TryAppendMessagePage(page.folderIndex, page.rows, page.nextIndex);
  };
  const auto merged = [&rows](const MessagePage&, int32_t, std::size_t rowCount) {
    rows += static_cast<int64_t>(rowCount);
  };
  while (!archive.IsFolderFullyLoaded(folder)) {
    const int32_t generation = paging.BeginLoad();
    if (!loader.Start(generation, folder, archive.GetLoadedMessageCount(folder),
                      [&queue](MessagePage page) { queue.PostPage(std::move(page)); },
                      [&queue](int32_t) { queue.PostDone(); })) {
      break;
    }
    while (auto page = queue.Next()) {
      paging.Receive(std::move(*page));
      paging.MergeWaiting(tryAppend, merged);
      if (firstPageOnly && rows > 0) {
        loader.Stop();
        return rows;
      }
    }
    loader.Join();
    paging.FinishLoad(generation);
    if (paging.HasWaitingPages()) paging.MergeWaiting(tryAppend, merged);
  }
  return rows;
}

void FolderPaging(benchmark::State& state, bool firstPageOnly) {
  if (!fs::exists(BenchMailbox())) {
    state.SkipWithError("fixture missing");
    return;
  }
  int64_t rows = 0;
  double openSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto archive = std::make_unique<PstArchive>();
    int32_t folder = -1;
    const auto openStart = std::chrono::steady_clock::now();
    if (!OpenLargestFolder(*archive, folder)) {
      state.SkipWithError("open failed");
      return;
    }
    openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
    state.ResumeTiming();
    rows = LoadFolder(*archive, folder, firstPageOnly);
    state.PauseTiming();
    archive.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["open s"] = benchmark::Counter(openSeconds, benchmark::Counter::kAvgIterations);
}

void Register(const char* name, bool firstPageOnly) {
  auto* registered = benchmark::RegisterBenchmark(name, [firstPageOnly](benchmark::State& state) {
    FolderPaging(state, firstPageOnly);
  });
  registered->Unit(benchmark::kMillisecond)->UseRealTime();
  if (const char* runs = std::getenv("TAMBLET_BENCH_ITERATIONS"); runs != nullptr && std::atoi(runs) > 0) {
    registered->Iterations(std::atoi(runs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register("FolderToFirstPage", true);
  Register("FolderToAllPages", false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
