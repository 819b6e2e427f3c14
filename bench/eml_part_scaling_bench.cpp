// EML messages of 1,250 to 20,000 small parts: reading (the tolerant reader takes over
// once the parts pass the library roads' limit of 10,000) and conversion to an HTML page
// with its pictures saved beside it, with a linear fit over the part count. Memory: run one
// size under /usr/bin/time -v with --benchmark_filter='.*/20000$'.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "emlconv/eml_convert.h"
#include "emlconv/eml_reading.h"
#include "platform/text.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// One multipart/mixed message: an HTML body that shows every inline picture, then parts
// alternating between a small inline picture (saved and linked by its Content-ID) and a
// small attachment.
std::string ManyPartMessage(int parts) {
  std::string html = "<p>The body.</p>";
  for (int i = 1; i < parts; i += 2) html += "<img src=\"cid:p" + std::to_string(i) + "@example.org\">";
  std::string text =
      "From: Sender <s@example.org>\r\nTo: r@example.org\r\nSubject: Many parts\r\n"
      "Date: Tue, 1 Apr 2025 10:00:00 +0200\r\nMessage-ID: <many@example.org>\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
  for (int i = 1; i < parts; ++i) {
    const std::string n = std::to_string(i);
    if (i % 2 == 1) {
      text += "--b\r\nContent-Type: image/png\r\nContent-ID: <p" + n +
              "@example.org>\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n";
    } else {
      text += "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"f" + n +
              ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAwQFBgcICQ==\r\n";
    }
  }
  return text + "--b--\r\n";
}

void BM_ReadManyParts(benchmark::State& state) {
  const std::string text = ManyPartMessage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    quillfen::EmlContent content;
    quillfen::ReadEmlText(text, content);
    benchmark::DoNotOptimize(content);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}

void BM_ConvertManyPartsToHtml(benchmark::State& state) {
  testsupport::ScratchFolder scratch;
  const fs::path input = scratch.path() / "many.eml";
  std::ofstream(input, std::ios::binary) << ManyPartMessage(static_cast<int>(state.range(0)));
  const std::wstring inputPath = platform::Utf8ToWide(input.string());
  const fs::path outputFolder = scratch.path() / "out";
  const std::wstring outputPath = platform::Utf8ToWide((outputFolder / "many.html").string());
  for (auto _ : state) {
    // Each run writes into an empty folder, as a first conversion does.
    state.PauseTiming();
    fs::remove_all(outputFolder);
    fs::create_directory(outputFolder);
    state.ResumeTiming();
    if (!quillfen::ConvertEmlFileAs(inputPath.c_str(), outputPath.c_str(), 1, nullptr)) {
      state.SkipWithError(quillfen::GetEmlLastError());
      break;
    }
  }
  state.SetComplexityN(state.range(0));
}

void PartCounts(benchmark::internal::Benchmark* benchmark) {
  for (int parts = 1250; parts <= 20000; parts *= 2) benchmark->Arg(parts);
  benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_ReadManyParts)->Apply(PartCounts);
BENCHMARK(BM_ConvertManyPartsToHtml)->Apply(PartCounts);

}  // namespace

BENCHMARK_MAIN();
