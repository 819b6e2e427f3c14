// What a PST-to-PDF export is asked to do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mail/export/attachment_export.h"

namespace brantic {

enum PdfOutputFormat : std::int32_t { kPdfOutput = 0, kHtmlOutput = 1, kTextOutput = 2 };

struct PdfExportOptions {
  std::filesystem::path wkhtmltopdfPath;  // empty: looked up
  std::int32_t outputFormat = kPdfOutput;  // other values count as PDF
  std::optional<std::vector<std::wstring>> folderPaths;  // only for ExportPstToPdf's own choice
  std::optional<std::vector<std::int32_t>> selectedMessages;  // message cache indices
  bool flatOutput = false;
  bool mergeIntoOne = false;  // one combined PDF; only with PDF output
  PwxProgressCallback progress = nullptr;
  void* progressUser = nullptr;
  // PDFs made at the same time, one message each; 0: one per processor the process may use.
  unsigned converterThreads = 0;
};

}  // namespace brantic
