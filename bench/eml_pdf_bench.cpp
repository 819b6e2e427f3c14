// EML files to PDF with the real converter: a batch to one combined PDF and to one PDF per
// message, each beside wkhtmltopdf alone on the same rendered HTML (goal: at most 1.1 times),
// and the time to a preview's first page. TAMBLET_BENCH_EML_COUNT sets the batch size (100).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emlconv/eml_convert.h"
#include "emlconv/temp_folder.h"
#include "mail/helpers/html_to_pdf_runner.h"
#include "platform/process_runner.h"
#include "platform/text.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using namespace quillfen;

namespace {

// The converter handed to ConvertEmlBatch and ConvertEmlFile for PDF output, and the program
// ConverterAlone runs directly, so both sides of each comparison use the same binary.
const fs::path kConverter = "/usr/bin/wkhtmltopdf";

// The variable is read with atoi, so any value that does not parse to a positive number, such as
// "abc", "0" or "-5", falls back to 100 messages.
int BatchSize() {
  const char* value = std::getenv("TAMBLET_BENCH_EML_COUNT");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 100;
}

// Each message is one text/html part of 30 paragraphs, and the index varies the sender, subject
// and text so that no two files are identical.
std::string Message(int index) {
  std::string body;
  for (int line = 0; line < 30; ++line) {
    body += "<p>Paragraph " + std::to_string(line) + " of message " + std::to_string(index) +
            ": quarterly figures, meeting notes and a short reply.</p>\r\n";
  }
  return "From: Sender " + std::to_string(index) + " <s" + std::to_string(index) +
         "@example.org>\r\nTo: team@example.org\r\nSubject: Report " + std::to_string(index) +
         "\r\nDate: Tue, 1 Apr 2025 10:00:00 +0200\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body>" + body + "</body></html>\r\n";
}

// The conversion calls take wide paths, so paths pass through their narrow string and Utf8ToWide.
std::wstring Wide(const fs::path& path) { return platform::Utf8ToWide(path.string()); }

// The converter alone, with the same lock-down flags as our runs, writing straight to the PDF.
bool ConverterAlone(const fs::path& html, const fs::path& pdf) {
  platform::ProcessRequest request;
  request.program = kConverter;
  request.arguments = ConverterArguments(html, pdf);
  // QT_QPA_PLATFORM=offscreen lets the Qt-based converter render without a display. Its output is
  // discarded so that it does not fill a pipe.
  request.extraEnvironment = {{"QT_QPA_PLATFORM", "offscreen"}};
  request.standardOutput = platform::OutputHandling::kDiscard;
  return platform::RunProcess(request).Started();
}

// The batch is written once per process. It holds the EML files, their wide paths, and the array
// of raw pointers that the batch calls take as their list of inputs.
struct Corpus {
  testsupport::ScratchFolder scratch;
  std::vector<std::wstring> paths;
  std::vector<const wchar_t*> pointers;
  // html and out are declared after scratch, so scratch already exists when their initialisers
  // call scratch.path().
  fs::path html = scratch.path() / "html";
  fs::path out = scratch.path() / "out";
  Corpus() {
    fs::create_directories(html);
    fs::create_directories(out);
    for (int i = 0; i < BatchSize(); ++i) {
      const fs::path path = scratch.path() / ("m" + std::to_string(i) + ".eml");
      std::ofstream(path, std::ios::binary) << Message(i);
      paths.push_back(Wide(path));
    }
    // Pointers are taken only once paths is complete, because growing paths in the first loop can
    // move its strings and leave earlier c_str() pointers dangling.
    for (const std::wstring& path : paths) pointers.push_back(path.c_str());
  }
  // Below, format 1 is used wherever .html files are read back, and format 0 wherever a PDF is
  // written. combine 1 gives one output file for the whole batch, while combine 0 is given a
  // folder.
  EmlConvertOptions Options(std::uint32_t format, std::uint32_t combine) const {
    EmlConvertOptions options;
    options.format = format;
    options.combine = combine;
    return options;
  }
};

// The static is built on the first call, which comes before that benchmark's timed loop, so
// writing the files is never timed.
Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

void BM_CombinedPdf(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const EmlConvertOptions options = corpus.Options(0, 1);
  for (auto _ : state) {
    if (!ConvertEmlBatch(corpus.pointers.data(), static_cast<int>(corpus.pointers.size()),
                         Wide(corpus.out / "all.pdf").c_str(), &options, Wide(kConverter).c_str())) {
      state.SkipWithError(GetEmlLastError());
    }
  }
}

void BM_CombinedHtmlConverterAlone(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const EmlConvertOptions options = corpus.Options(1, 1);
  // The combined HTML is rendered once, untimed, before the loop, so the loop times only the
  // converter on it.
  ConvertEmlBatch(corpus.pointers.data(), static_cast<int>(corpus.pointers.size()),
                  Wide(corpus.html / "all.html").c_str(), &options, nullptr);
  for (auto _ : state) ConverterAlone(corpus.html / "all.html", corpus.out / "alone.pdf");
}

void BM_PdfPerMessage(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const EmlConvertOptions options = corpus.Options(0, 0);
  for (auto _ : state) {
    // With combine 0 the output argument is the out folder, not a file name.
    if (!ConvertEmlBatch(corpus.pointers.data(), static_cast<int>(corpus.pointers.size()), Wide(corpus.out).c_str(),
                         &options, Wide(kConverter).c_str())) {
      state.SkipWithError(GetEmlLastError());
    }
  }
}

void BM_HtmlPerMessageConverterAlone(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const EmlConvertOptions options = corpus.Options(1, 0);
  ConvertEmlBatch(corpus.pointers.data(), static_cast<int>(corpus.pointers.size()), Wide(corpus.html).c_str(),
                  &options, nullptr);
  for (auto _ : state) {
    for (int i = 0; i < static_cast<int>(corpus.paths.size()); ++i) {
      // Every message's PDF goes to the same alone.pdf, which each run overwrites.
      ConverterAlone(corpus.html / ("m" + std::to_string(i) + ".html"), corpus.out / "alone.pdf");
    }
  }
}

// Each message through our conversion and then through the converter alone, one after the
// other, so that both see the same load; the counters hold the two sums and their ratio.
void BM_PdfPerMessagePaired(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  const EmlConvertOptions htmlOptions = corpus.Options(1, 0);
  // HTML for every message is produced untimed, before the loop, for the converter-alone half of
  // each pair.
  ConvertEmlBatch(corpus.pointers.data(), static_cast<int>(corpus.pointers.size()), Wide(corpus.html).c_str(),
                  &htmlOptions, nullptr);
  const EmlConvertOptions pdfOptions = corpus.Options(0, 0);
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{};
  Clock::duration alone{};
  for (auto _ : state) {
    for (int i = 0; i < static_cast<int>(corpus.paths.size()); ++i) {
      const Clock::time_point start = Clock::now();
      ConvertEmlFile(corpus.pointers[i], Wide(corpus.out / "ours.pdf").c_str(), &pdfOptions, Wide(kConverter).c_str());
      const Clock::time_point middle = Clock::now();
      ConverterAlone(corpus.html / ("m" + std::to_string(i) + ".html"), corpus.out / "alone.pdf");
      // The sums accumulate over every iteration. With Iterations(1) that is one pass over the
      // batch.
      ours += middle - start;
      alone += Clock::now() - middle;
    }
  }
  const auto milliseconds = [](Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  state.counters["ours_ms"] = milliseconds(ours);
  state.counters["alone_ms"] = milliseconds(alone);
  // Whole milliseconds are taken before dividing. For example, ours at 5,500 ms and alone at 5,000
  // ms give a ratio of 1.1.
  state.counters["ratio"] = milliseconds(ours) / milliseconds(alone);
}

void BM_PreviewFirstPage(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  // Buffers of 4096 wide characters, with that same count passed, receive the preview page's path
  // and its temporary folder.
  wchar_t page[4096];
  wchar_t folder[4096];
  for (auto _ : state) {
    // Only the first message of the batch is previewed.
    if (!RenderEmlPreview(corpus.pointers[0], page, 4096, folder, 4096)) state.SkipWithError("preview failed");
    state.PauseTiming();
    // The temporary folder is removed outside the timing, so leftover folders do not pile up
    // across iterations.
    DeleteTempFolder(folder);
    state.ResumeTiming();
  }
}

// Each batch runs once. UseRealTime reports wall time, which includes time spent in converter
// processes that the benchmark's CPU timer does not see.
BENCHMARK(BM_CombinedPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CombinedHtmlConverterAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PdfPerMessage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HtmlPerMessageConverterAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PdfPerMessagePaired)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The preview keeps the default iteration count and reports in microseconds.
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
