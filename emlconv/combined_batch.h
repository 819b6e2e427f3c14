// One output file for a list of messages: every message a section of one page; for PDF the
// page is cut into chunks that are rendered one by one, retried in halves, and joined.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "emlconv/eml_convert_options.h"

namespace quillfen {

// Empty paths are skipped. lastError receives the failure's text, or after a success with
// lost messages "N message(s) could not be rendered and are missing from the combined PDF:
// <first error>".
bool ConvertEmlBatchCombined(const std::vector<std::filesystem::path>& emlPaths, const std::filesystem::path& output,
                             const EmlConvertOptions& options, const std::filesystem::path& tool,
                             std::string& lastError);

}  // namespace quillfen
