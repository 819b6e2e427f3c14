// Exports the messages of one mailbox as PDF, HTML or text files as one process, for timing
// the whole export with /usr/bin/time -v:
//   pst_to_pdf_tool MAILBOX OUTPUT pdf|merged|html|text [MESSAGES]
// MESSAGES takes only the first so many messages of the mailbox; the converter is looked up.
// PDFs are made by one converter run per processor the process may use: run it under
// `taskset -c 0` and `taskset -c 0-3` to compare one processor with four.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "mail/export/pst_to_pdf.h"
#include "mail/log/engine_error.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: pst_to_pdf_tool MAILBOX OUTPUT pdf|merged|html|text [MESSAGES]\n");
    return 2;
  }
  brantic::PdfExportOptions options;
  options.flatOutput = true;
  const char* road = argv[3];
  options.mergeIntoOne = std::strcmp(road, "merged") == 0;
  if (std::strcmp(road, "html") == 0) options.outputFormat = brantic::kHtmlOutput;
  if (std::strcmp(road, "text") == 0) options.outputFormat = brantic::kTextOutput;
  if (argc == 5) {
    std::vector<std::int32_t> first(static_cast<std::size_t>(std::atoi(argv[4])));
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::int32_t>(i);
    options.selectedMessages = std::move(first);
  }
  const bool exported = brantic::ExportPstToPdf(argv[1], argv[2], options);
  std::printf("%d messages written\n", brantic::GetLastConvertedCount());
  if (!exported) std::fprintf(stderr, "%s\n", GetLastEngineError());
  return exported ? 0 : 1;
}
