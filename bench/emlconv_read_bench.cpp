// Reading EML files into headers, text bodies and attachment names: one 20 MB message with
// 50 attachments and 10,000 small messages, beside Python's email package on the same files
// (bench/eml_read_python.py, CPU time measured inside Python; compare with the CPU column).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emlconv/eml_reading.h"
#include "emlconv/transfer_decoders.h"
#include "platform/process_runner.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// The number of files in the small run. Each small message carries a single 600-byte attachment.
constexpr int kSmallMessages = 10000;
constexpr int kBigAttachments = 50;

// Splits the base64 into lines of 76 characters, each ending in CRLF. For example, 600 bytes
// encode to 800 characters, giving ten full lines and one of 40.
std::string WrappedBase64(const std::string& bytes) {
  const std::string encoded = quillfen::Base64Encode(bytes);
  std::string wrapped;
  for (std::size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
  return wrapped;
}

// From and Subject are encoded words in two charsets and the plain part is quoted-printable, so
// reading exercises header and body decoding as well as the nested multipart/alternative.
std::string Message(int index, int attachments, std::size_t attachmentBytes) {
  std::string text = "From: =?utf-8?q?Sender_" + std::to_string(index) + "?= <s" + std::to_string(index) +
                     "@example.org>\r\nTo: a@example.org, b@example.org\r\nSubject: =?iso-8859-1?q?Report_caf=E9_" +
                     std::to_string(index) + "?=\r\nDate: Tue, 1 Apr 2025 10:00:00 +0200\r\nMessage-ID: <m" +
                     std::to_string(index) + "@example.org>\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
                     "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
                     "--inner\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                     "Hello, here is the caf=E9 report.\r\n"
                     "--inner\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hello, here is the report.</p>\r\n"
                     "--inner--\r\n";
  std::string payload(attachmentBytes, '\0');
  // The bytes are deterministic and differ between messages through index. For index 0 the first
  // bytes are 0, 131 and 6.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 131 + index) & 0xFF);
  // The payload is encoded once per message and reused for every attachment. The CRLF ending its
  // last line puts each following boundary on its own line.
  const std::string encoded = WrappedBase64(payload);
  for (int a = 0; a < attachments; ++a) {
    text += "--outer\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"file" +
            std::to_string(a) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + encoded;
  }
  return text + "--outer--\r\n";
}

// The files of both runs, written once per process.
struct Corpus {
  testsupport::ScratchFolder scratch;
  std::vector<fs::path> big;
  std::vector<fs::path> small;
  fs::path smallFolder = scratch.path() / "small";
  Corpus() {
    const auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
    big.push_back(scratch.path() / "big.eml");
    // Each 300 KiB attachment encodes to 409,600 characters in 5,390 lines, or 420,380 bytes with
    // line ends. Fifty of them come to about 21 MB.
    write(big.back(), Message(0, kBigAttachments, 300 * 1024));
    fs::create_directory(smallFolder);
    for (int i = 0; i < kSmallMessages; ++i) {
      small.push_back(smallFolder / (std::to_string(i) + ".eml"));
      write(small.back(), Message(i, 1, 600));
    }
  }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// Files are read into memory before timing, so the loop measures parsing rather than disk reads.
std::vector<std::string> ReadAll(const std::vector<fs::path>& paths) {
  std::vector<std::string> texts;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return texts;
}

void ReadWithEmlconv(benchmark::State& state, const std::vector<fs::path>& paths) {
  const std::vector<std::string> texts = ReadAll(paths);
  std::size_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      quillfen::EmlContent content;
      quillfen::ReadEmlText(text, content);
      // A message that takes any road other than kClean marks the run as failed, so the figures
      // stand only for the library road.
      if (content.road != quillfen::EmlRoad::kClean) state.SkipWithError("message left the library road");
      benchmark::DoNotOptimize(content);
    }
  }
  // Throughput is the bytes of all the texts times the number of iterations.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void ReadWithPython(benchmark::State& state, const fs::path& path) {
  platform::ProcessRequest request;
  request.program = "/usr/bin/python3";
  // The script receives "1" and a file or folder path. Its standard output must be a number of
  // seconds, which becomes the iteration's manual time.
  request.arguments = {(fs::path(TAMBLET_BENCH_DIR) / "eml_read_python.py").string(), "1", path.string()};
  for (auto _ : state) {
    const platform::ProcessResult result = platform::RunProcess(request);
    if (!result.Succeeded()) {
      state.SkipWithError("python3 failed");
      break;
    }
    state.SetIterationTime(std::stod(result.output.text));
  }
}

void BM_EmlconvBigMessage(benchmark::State& state) { ReadWithEmlconv(state, TheCorpus().big); }
void BM_PythonEmailBigMessage(benchmark::State& state) { ReadWithPython(state, TheCorpus().big.front()); }
void BM_EmlconvSmallMessages(benchmark::State& state) { ReadWithEmlconv(state, TheCorpus().small); }
// The small Python run is given the folder, not the list of files.
void BM_PythonEmailSmallMessages(benchmark::State& state) { ReadWithPython(state, TheCorpus().smallFolder); }

// MinTime(2) repeats the whole pass until at least two seconds have run.
BENCHMARK(BM_EmlconvBigMessage)->Unit(benchmark::kMillisecond)->MinTime(2);
// The Python runs report the script's own measured time through UseManualTime, with fixed counts
// of five for the big file and one for the folder.
BENCHMARK(BM_PythonEmailBigMessage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EmlconvSmallMessages)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PythonEmailSmallMessages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
