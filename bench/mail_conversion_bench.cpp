// OST to PST of large mailboxes (messages per second, peak memory of this process and of the
// writer tool), and PST to PDF per message beside the converter alone on the same pages.
// TAMBLET_BENCH_MAILBOX names the mailbox to convert; without it generated ones of 5000,
// 10000 and 20000 messages are written first, so the times show how the conversion grows.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/archive/pst_archive.h"
#include "mail/conversion/ost_to_pst.h"
#include "mail/export/pst_to_pdf.h"
#include "mail/helpers/folder_helpers.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "mail/helpers/wkhtmltopdf_lookup.h"
#include "mail/log/engine_error.h"
#include "mail/ndb/ndb_file.h"
#include "platform/process_runner.h"
#include "tests/support/scratch_folder.h"
#include "tools/pst_writer/mailbox_generator.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPdfMailbox = fs::path(TAMBLET_FIXTURE_DIR) / "pstextractortestpdf@outlook.com.ost";

double PeakMebibytes(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The message nodes of the output, counted over the node database (the library's open would
// add its own memory to this process's peak).
int64_t CountMessages(const fs::path& mailbox) {
  std::string refusal;
  const std::unique_ptr<ndb::NdbFile> file = ndb::NdbFile::Open(mailbox, refusal);
  if (!file) return 0;
  int64_t count = 0;
  for (const ndb::NodeEntry& node : file->Nodes()) count += ndb::NodeType(node.nid) == ndb::kNodeTypeNormalMessage;
  return count;
}

fs::path SourceMailbox(const testsupport::ScratchFolder& scratch, uint64_t messages) {
  if (const char* named = std::getenv("TAMBLET_BENCH_MAILBOX"); named != nullptr && named[0] != '\0') return named;
  pstwriter::GeneratorRecipe recipe;
  recipe.seed = 7;
  recipe.folderCount = 8;
  recipe.messageCount = messages;
  recipe.attachmentBytes = 16384;
  const fs::path written = scratch.path() / "source.pst";
  pstwriter::WriteGeneratedMailbox(written, recipe);
  return written;
}

void OstToPst(benchmark::State& state) {
  testsupport::ScratchFolder scratch;
  const fs::path source = SourceMailbox(scratch, static_cast<uint64_t>(state.range(0)));
  const fs::path writer = PST_WRITER_TOOL;
  int64_t messages = 0;
  for (auto _ : state) {
    const fs::path output = scratch.path() / "converted.pst";
    if (!brantic::ConvertOstToPst(source, output, writer, writer.parent_path() / "seed_empty.pst", 0, true, nullptr)) {
      state.SkipWithError(GetLastEngineError());
      return;
    }
    state.PauseTiming();
    messages += CountMessages(output);
    fs::remove(output);
    state.ResumeTiming();
  }
  state.counters["messages/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  state.counters["source MiB"] = static_cast<double>(fs::file_size(source)) / (1024.0 * 1024.0);
  state.counters["peak MiB"] = PeakMebibytes(RUSAGE_SELF);
  state.counters["writer peak MiB"] = PeakMebibytes(RUSAGE_CHILDREN);
}
BENCHMARK(OstToPst)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void PstToPdfPerMessage(benchmark::State& state) {
  testsupport::ScratchFolder scratch;
  brantic::PdfExportOptions options;
  options.flatOutput = true;
  for (auto _ : state) {
    if (!brantic::ExportPstToPdf(kPdfMailbox, scratch.path() / "out", options)) {
      state.SkipWithError(GetLastEngineError());
      return;
    }
    state.PauseTiming();
    DeleteDirectoryTree(scratch.path() / "out");
    state.ResumeTiming();
  }
}
BENCHMARK(PstToPdfPerMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The converter run by itself on the preview pages of the same messages.
void ConverterAlone(benchmark::State& state) {
  testsupport::ScratchFolder scratch;
  PstArchive archive;
  std::string error;
  if (!archive.Open(kPdfMailbox, error, false)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<fs::path> pages;
  for (std::size_t i = 0; i < archive.messages.size(); ++i) {
    fs::path page;
    fs::path folder;
    if (archive.WriteMessagePreviewAt(static_cast<int32_t>(i), page, folder, error)) pages.push_back(page);
  }
  const fs::path converter = FindWkhtmltopdf();
  for (auto _ : state) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      platform::ProcessRequest run;
      run.program = converter;
      // The options the export's runner passes, so that only the export's own work differs.
      run.arguments = ConverterArguments(pages[i], scratch.path() / (std::to_string(i) + ".pdf"));
      run.extraEnvironment = {{"QT_QPA_PLATFORM", "offscreen"}};
      platform::RunProcess(run);
    }
  }
}
BENCHMARK(ConverterAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
