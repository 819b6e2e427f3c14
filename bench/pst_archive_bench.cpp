// Opening each fixture mailbox, loading its tree, counting every folder and paging every
// message as the window does (pages of 100 positions); reports time and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = TAMBLET_FIXTURE_DIR;

// Peak resident memory of the process in bytes.
double PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is in kilobytes on Linux, so multiplying by 1024 gives bytes.
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// Each pass builds a new PstArchive, so the open, the counting and all the paging are timed
// together; the counter reports the last pass's row total.
void OpenCountAndPage(benchmark::State& state, const char* file) {
  const fs::path mailbox = kFixtures / file;
  if (!fs::exists(mailbox)) {
    state.SkipWithError("fixture missing");
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    PstArchive archive;
    // Set before Open, so the open and the pages count attachments.
    archive.countAttachments = true;
    std::string error;
    if (!archive.Open(mailbox, error, true)) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
      // The return value is discarded; the call is made only so that each folder is counted before
      // its pages are read.
      archive.GetFolderMessageCount(folder);
      // Ends when the folder is fully loaded or when a page fails to load; on a failure the folder
      // stays part-loaded and the loop goes on to the next folder without reporting it.
      while (!archive.IsFolderFullyLoaded(folder)) {
        std::vector<brantic::PstMessageInfo> page;
        int32_t next = 0;
        // Each page begins at the number of rows already loaded and asks for 100 positions; the
        // next value that LoadMessagePage sets is passed on to AppendMessagePage.
        if (!archive.LoadMessagePage(folder, archive.GetLoadedMessageCount(folder), 100, next, page,
                                     error, true)) {
          break;
        }
        archive.AppendMessagePage(folder, page, next);
      }
    }
    // Released after all folders and still inside the timed loop, so releasing the cursor is timed
    // too.
    archive.ReleaseFolderCursor();
    rows = archive.messages.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  // RUSAGE_SELF gives the peak over the whole process, so later runs report at least the peak of
  // the runs before them; kIs1024 prints the value with binary prefixes.
  state.counters["peak_rss"] = benchmark::Counter(
      PeakResidentBytes(), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

}  // namespace

// One run for each fixture mailbox, and any fixture that is absent is skipped.
BENCHMARK_CAPTURE(OpenCountAndPage, enron, "enron.pst")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCountAndPage, test_ost, "pstextractortest@outlook.com.ost")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCountAndPage, test_pdf_ost, "pstextractortestpdf@outlook.com.ost")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
