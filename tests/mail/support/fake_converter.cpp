/*
 * Sets up a shell script as the HTML-to-PDF converter in a test folder and reads back what it did.
 * Behave rewrites the behaviour file that the script sources on every page, and the PDF it may
 * copy. A change therefore applies from the next page on, even inside a running converter. Runs
 * and Starts parse the logs that the script appends to.
 */
#include "tests/mail/support/fake_converter.h"

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/minimal_pdf.h"

namespace testsupport {
namespace {

constexpr const char* kScript = R"(#!/bin/sh
dir=$(dirname "$0")
page() {
  . "$dir/behaviour"
  record=''
  for arg in "$@"; do record="$record$arg
"; done
  printf '%sQT_QPA_PLATFORM=%s\n--end--\n' "$record" "$QT_QPA_PLATFORM" >> "$dir/argv.log"
  for last in "$@"; do :; done
  if [ "$WRITE_PDF" = 1 ]; then cat "$dir/page.pdf" > "$last"
  elif [ "$OUTPUT_BYTES" -gt 0 ]; then head -c "$OUTPUT_BYTES" /dev/zero | tr '\0' x > "$last"; fi
  if [ "$STDERR_BYTES" -gt 0 ]; then head -c "$STDERR_BYTES" /dev/zero | tr '\0' e >&2; fi
  if [ "$SLEEP_SECONDS" -gt 0 ]; then sleep "$SLEEP_SECONDS"; fi
}
echo "$$" >> "$dir/starts.log"
case " $* " in
*" --read-args-from-stdin "*)
  # A page a line; a failed page ends the converter with its code.
  while IFS= read -r line; do
    eval "page \"\$@\" $line"
    [ "$EXIT_CODE" = 0 ] || exit "$EXIT_CODE"
    printf 'Printing pages (2/2)\nDone\n' >&2
  done
  exit 0;;
esac
page "$@"
exit "$EXIT_CODE"
)";
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

FakeConverter::FakeConverter(const std::filesystem::path& folder)
    : folder_(folder), tool_(folder / "wkhtmltopdf") {
  WriteText(tool_, kScript);
  // The script must be executable for the program to start it.
  std::filesystem::permissions(tool_, std::filesystem::perms::owner_all);
  // Writes the defaults so that the sourced behaviour file and page.pdf exist before the first
  // run: no output, exit code 0, and a one-page PDF.
  Behave({});
}

void FakeConverter::Behave(const FakeConverterBehaviour& behaviour) {
  std::ostringstream text;
  text << "OUTPUT_BYTES=" << behaviour.outputBytes << "\nWRITE_PDF=" << (behaviour.writePdf ? 1 : 0)
       << "\nSTDERR_BYTES=" << behaviour.stderrBytes << "\nSLEEP_SECONDS=" << behaviour.sleepSeconds
       << "\nEXIT_CODE=" << behaviour.exitCode << "\n";
  WriteText(folder_ / "behaviour", text.str());
  std::string bytes = behaviour.radicalTextLayer ? MinimalPdfWithRadicalTextLayer(behaviour.pdfPages)
                                                  : MinimalPdf(behaviour.pdfPages);
  if (behaviour.pdfCutBytes > 0) bytes.resize(static_cast<std::size_t>(behaviour.pdfCutBytes));
  WriteText(pdf(), bytes);
}

std::size_t FakeConverter::Starts() const {
  std::ifstream log(folder_ / "starts.log");
  std::size_t starts = 0;
  // The script appends one line per process start, so lines equal starts.
  for (std::string line; std::getline(log, line);) ++starts;
  return starts;
}

std::vector<std::vector<std::string>> FakeConverter::Runs() const {
  // Starts with one open record. Each "--end--" closes it and opens the next, so the final pop
  // drops the empty record after the last marker. A log of "a", "QT_QPA_PLATFORM=", "--end--"
  // gives one run of two entries. An empty or missing log gives none.
  std::vector<std::vector<std::string>> runs(1);
  std::ifstream log(folder_ / "argv.log");
  for (std::string line; std::getline(log, line);) {
    if (line == "--end--") {
      runs.emplace_back();
    } else {
      runs.back().push_back(line);
    }
  }
  runs.pop_back();
  return runs;
}

std::function<GateVerdict(const GatedCall&)> RefuseTextLayerRewrites(const std::filesystem::path& folder,
                                                                     bool diskFills) {
  // This flag is shared so that every copy of the returned function sees the disk turn full.
  auto full = std::make_shared<bool>(false);
  return [folder, diskFills, full](const GatedCall& call) {
    if (call.kind != GatedCall::Kind::kWrite || std::filesystem::path(call.path).parent_path() != folder) {
      return GateVerdict::GoOn();
    }
    const bool rewrite = MadeByThisProgram(call);
    *full = *full || (diskFills && rewrite);
    return *full || rewrite ? GateVerdict::Fail(ENOSPC) : GateVerdict::GoOn();
  };
}

}  // namespace testsupport
