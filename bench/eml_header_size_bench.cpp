// EML header text at any size: one Subject line of 1, 10 and 50 MB, and Subjects of 1,000 to
// 50,000 encoded words, read and converted to an HTML page, with a linear fit over the size.
// Memory: run one size under /usr/bin/time -v with --benchmark_filter='BM_ReadLongSubject/50$'.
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

// Each header line ends in CRLF and a blank line separates the short plain-text body; the subject
// goes in as given, so any folds inside it stay in the header.
std::string Mail(const std::string& subject) {
  return "From: Sender <s@example.org>\r\nTo: r@example.org\r\nSubject: " + subject +
         "\r\nDate: Tue, 1 Apr 2025 10:00:00 +0200\r\nMessage-ID: <long@example.org>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\nThe body.\r\n";
}

// One unfolded line of words.
std::string LongSubjectMail(std::size_t megabytes) {
  std::string subject;
  // Reserves the target size, megabytes << 20 (10 gives 10,485,760 bytes); the loop stops only
  // once that is reached, so the subject can run past it by part of one word, at most eight bytes
  // ("word999 ").
  subject.reserve(megabytes << 20);
  while (subject.size() < (megabytes << 20)) subject += "word" + std::to_string(subject.size() % 1000) + " ";
  return Mail(subject);
}

// Encoded words of two charsets in turn, one per folded line.
std::string EncodedWordMail(int words) {
  std::string subject;
  for (int i = 0; i < words; ++i) {
    // A CRLF followed by a space folds the header onto a new line; the first word needs none, so N
    // words give N − 1 folds.
    if (i > 0) subject += "\r\n ";
    // Even words use base64 UTF-8 and odd ones quoted-printable ISO-8859-1, so the reader switches
    // charset at every word.
    subject += i % 2 == 0 ? "=?utf-8?B?Y2Fmw6kg?=" : "=?iso-8859-1?Q?caf=E9_?=";
  }
  return Mail(subject);
}

void Read(benchmark::State& state, const std::string& text) {
  // Each iteration parses into a fresh EmlContent, so no state carries over; the complexity N is
  // the argument (megabytes or words), while bytes processed uses the real text length.
  for (auto _ : state) {
    quillfen::EmlContent content;
    quillfen::ReadEmlText(text, content);
    if (content.road != quillfen::EmlRoad::kClean) state.SkipWithError("message left the library road");
    benchmark::DoNotOptimize(content);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}

void ConvertToHtml(benchmark::State& state, const std::string& text) {
  testsupport::ScratchFolder scratch;
  const fs::path input = scratch.path() / "header.eml";
  // The EML is written once before timing; every iteration converts that same file and overwrites
  // the same HTML output.
  std::ofstream(input, std::ios::binary) << text;
  const fs::path output = scratch.path() / "header.html";
  const std::wstring inputPath = platform::Utf8ToWide(input.string());
  const std::wstring outputPath = platform::Utf8ToWide(output.string());
  for (auto _ : state) {
    if (!quillfen::ConvertEmlFileAs(inputPath.c_str(), outputPath.c_str(), 1, nullptr)) {
      state.SkipWithError(quillfen::GetEmlLastError());
      break;
    }
  }
  // The page size is read from the output the last iteration wrote.
  state.counters["page_bytes"] = static_cast<double>(fs::file_size(output));
  state.SetComplexityN(state.range(0));
}

void BM_ReadLongSubject(benchmark::State& state) { Read(state, LongSubjectMail(state.range(0))); }
void BM_ConvertLongSubjectToHtml(benchmark::State& state) { ConvertToHtml(state, LongSubjectMail(state.range(0))); }
void BM_ReadEncodedWordSubject(benchmark::State& state) {
  Read(state, EncodedWordMail(static_cast<int>(state.range(0))));
}
void BM_ConvertEncodedWordSubjectToHtml(benchmark::State& state) {
  ConvertToHtml(state, EncodedWordMail(static_cast<int>(state.range(0))));
}

void Megabytes(benchmark::internal::Benchmark* benchmark) {
  // The oN fit over these five sizes reports how far the time departs from linear growth.
  benchmark->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void WordCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1000)->Arg(5000)->Arg(10000)->Arg(25000)->Arg(50000);
  benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_ReadLongSubject)->Apply(Megabytes);
BENCHMARK(BM_ConvertLongSubjectToHtml)->Apply(Megabytes);
BENCHMARK(BM_ReadEncodedWordSubject)->Apply(WordCounts);
BENCHMARK(BM_ConvertEncodedWordSubjectToHtml)->Apply(WordCounts);

}  // namespace

BENCHMARK_MAIN();
