// Exporting every attachment of each fixture mailbox and of the generated 1 GB one
// (scripts/make_test_mailbox.sh, or the mailbox TAMBLET_BENCH_MAILBOX names), over the node
// database and through libpff alone, against the
// same work done by pffexport (pff-tools), readpst (pst-utils) and a script over libpff's
// Python binding (export_attachments_pypff.py, python3-pypff); prints the time ratios at the
// end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mail/export/attachment_export.h"
#include "platform/process_runner.h"
#include "platform/tool_lookup.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = TAMBLET_FIXTURE_DIR;
constexpr int kMaxAttempts = 10;

// A scratch folder whose "output" folder holds one run's output.
class OutputFolder {
 public:
  const fs::path& path() const { return path_; }
  void Clear() { fs::remove_all(path_); }

 private:
  testsupport::ScratchFolder scratch_;
  fs::path path_ = scratch_.path() / "output";
};

bool FixtureMissing(benchmark::State& state, const fs::path& mailbox) {
  if (fs::exists(mailbox)) return false;
  state.SkipWithError("fixture missing");
  return true;
}

// Opens the mailbox and writes every attachment of every folder, flat, inline parts and
// small files included; over the node database, or through the library alone.
void ExportAll(benchmark::State& state, const char* file, bool nodeDatabase) {
  const fs::path mailbox = kFixtures / file;
  if (FixtureMissing(state, mailbox)) return;
  OutputFolder output;
  PwxExportOptions options;
  options.includeInline = true;
  options.skipSmall = false;
  options.folderTree = false;
  int32_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    output.Clear();
    state.ResumeTiming();
    PstArchive archive;
    archive.treeFromNodeDatabase = nodeDatabase;
    std::string error;
    if (!archive.Open(mailbox, error, true)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::vector<PwxFolderSelection> selections;
    for (std::size_t i = 0; i < archive.folders.size(); ++i)
      selections.push_back({static_cast<int32_t>(i), {}});
    ExtractPstAttachments(archive, output.path(), options, selections, &written);
  }
  state.counters["files"] = written;
}

void TambletExport(benchmark::State& state, const char* file) { ExportAll(state, file, true); }
void TambletLibraryExport(benchmark::State& state, const char* file) {
  ExportAll(state, file, false);
}

// Runs a program on the mailbox with its output in a fresh folder.
void ToolExport(benchmark::State& state, const fs::path& program, const char* file,
                std::vector<std::string> (*arguments)(const fs::path& output,
                                                      const fs::path& mailbox)) {
  const fs::path mailbox = kFixtures / file;
  if (FixtureMissing(state, mailbox)) return;
  if (program.empty() || !fs::exists(program)) {
    state.SkipWithError("tool not installed");
    return;
  }
  OutputFolder output;
  platform::ProcessRequest request;
  request.program = program;
  request.standardOutput = platform::OutputHandling::kDiscard;
  request.standardError = platform::OutputHandling::kDiscard;
  for (auto _ : state) {
    // readpst ends now and then with exit code 11 after writing only part of its output:
    // such a run is repeated, and only a complete run is timed.
    std::optional<double> seconds;
    for (int attempt = 0; attempt < kMaxAttempts && !seconds; ++attempt) {
      output.Clear();
      fs::create_directories(output.path());
      request.arguments = arguments(output.path(), mailbox);
      const auto start = std::chrono::steady_clock::now();
      const bool complete = platform::RunProcess(request).Succeeded();
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      if (complete) seconds = elapsed.count();
    }
    if (!seconds) {
      state.SkipWithError("the tool never completed");
      return;
    }
    state.SetIterationTime(*seconds);
  }
}

std::vector<std::string> PffexportArguments(const fs::path& output, const fs::path& mailbox) {
  return {"-q", "-t", (output / "export").string(), mailbox.string()};
}

// E-mail only, each message in its own files with its attachments beside it.
std::vector<std::string> ReadpstArguments(const fs::path& output, const fs::path& mailbox) {
  return {"-q", "-S", "-te", "-o", output.string(), mailbox.string()};
}

// The attachments alone, through libpff's own Python binding.
std::vector<std::string> PypffScriptArguments(const fs::path& output, const fs::path& mailbox) {
  return {(fs::path(TAMBLET_BENCH_DIR) / "export_attachments_pypff.py").string(), mailbox.string(),
          (output / "export").string()};
}

void Pffexport(benchmark::State& state, const char* file) {
  ToolExport(state, platform::FindTool("pffexport"), file, PffexportArguments);
}
void Readpst(benchmark::State& state, const char* file) {
  ToolExport(state, platform::FindTool("readpst"), file, ReadpstArguments);
}
void PypffScript(benchmark::State& state, const char* file) {
  ToolExport(state, "/usr/bin/python3", file, PypffScriptArguments);
}

// The console report, then the time of each tool against ours per mailbox.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // "TambletExport/enron/real_time": benchmark, mailbox, kind of time.
      const std::string name = run.benchmark_name();
      const std::size_t first = name.find('/');
      const std::size_t second = name.find('/', first + 1);
      times_[name.substr(first + 1, second - first - 1)][name.substr(0, first)] =
          run.GetAdjustedRealTime();
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [mailbox, times] : times_) {
      const auto ours = times.find("TambletExport");
      if (ours == times.end()) continue;
      for (const auto& [tool, time] : times) {
        if (tool == ours->first) continue;
        std::printf("%s: %s takes %.2f times as long as the export\n", mailbox.c_str(),
                    tool.c_str(), time / ours->second);
      }
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;  // mailbox, then benchmark
};

}  // namespace

#define TAMBLET_EXPORT_BENCHMARKS(mailbox, file)                                                 \
  BENCHMARK_CAPTURE(TambletExport, mailbox, file)->Unit(benchmark::kMillisecond)->UseRealTime(); \
  BENCHMARK_CAPTURE(TambletLibraryExport, mailbox, file)                                         \
      ->Unit(benchmark::kMillisecond)                                                            \
      ->UseRealTime();                                                                           \
  BENCHMARK_CAPTURE(Pffexport, mailbox, file)->Unit(benchmark::kMillisecond)->UseManualTime();   \
  BENCHMARK_CAPTURE(PypffScript, mailbox, file)->Unit(benchmark::kMillisecond)->UseManualTime(); \
  BENCHMARK_CAPTURE(Readpst, mailbox, file)->Unit(benchmark::kMillisecond)->UseManualTime()

TAMBLET_EXPORT_BENCHMARKS(enron, "enron.pst");
TAMBLET_EXPORT_BENCHMARKS(test_ost, "pstextractortest@outlook.com.ost");
TAMBLET_EXPORT_BENCHMARKS(test_pdf_ost, "pstextractortestpdf@outlook.com.ost");
// An absolute path: the fixture folder is not prepended. TAMBLET_BENCH_MAILBOX names another.
const char* GeneratedMailbox() {
  const char* named = std::getenv("TAMBLET_BENCH_MAILBOX");
  return named != nullptr ? named : TAMBLET_GENERATED_MAILBOX;
}
TAMBLET_EXPORT_BENCHMARKS(generated, GeneratedMailbox());

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
