// A stand-in for the HTML-to-PDF converter: a shell script that logs its arguments and
// environment (one record per page, written at once so that concurrent runs do not mix), then
// writes a chosen output, standard error, sleep and exit code. Like the real converter, it
// ends with its chosen code even when writing the PDF failed. With --read-args-from-stdin it
// takes a page a line of arguments, as the real converter does: each page answered with
// "Done" on standard error, a page with an exit code other than 0 ending the converter.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/syscall_gate.h"

namespace testsupport {

struct FakeConverterBehaviour {
  int outputBytes = 0;    // bytes of filler written to the last argument; 0 writes nothing
  bool writePdf = false;  // copy the one-page PDF instead of filler
  int stderrBytes = 0;
  int sleepSeconds = 0;
  int exitCode = 0;
  int pdfPages = 1;     // pages of the PDF that writePdf copies
  int pdfCutBytes = 0;  // when above 0, only so many of its first bytes are copied
  bool radicalTextLayer = false;  // the PDF's text layer names a Kangxi radical (minimal_pdf.h)
};

class FakeConverter {
 public:
  // Writes the script, its behaviour and a one-page PDF into the folder.
  explicit FakeConverter(const std::filesystem::path& folder);

  void Behave(const FakeConverterBehaviour& behaviour);
  const std::filesystem::path& tool() const { return tool_; }
  // The PDF that writePdf copies.
  std::filesystem::path pdf() const { return folder_ / "page.pdf"; }
  // The arguments of each page so far, and "QT_QPA_PLATFORM=<value>" as the last entry.
  std::vector<std::vector<std::string>> Runs() const;
  // The converter processes started so far.
  std::size_t Starts() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path tool_;
};

// Gate verdicts for a run with the converter: beside the outputs in the folder, the converter
// writes its PDF and the program itself the rewrite of its text layer, whose writes fail with
// ENOSPC; on a disk that fills, so does every write in the folder from the first of those on.
std::function<GateVerdict(const GatedCall&)> RefuseTextLayerRewrites(const std::filesystem::path& folder,
                                                                     bool diskFills);

}  // namespace testsupport
