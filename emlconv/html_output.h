// Turns one rendered HTML page into the requested output: a copy of the page with its
// assets, a plain-text file, or a PDF made by the HTML-to-PDF converter.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "emlconv/eml_convert_options.h"

namespace quillfen {

// The HTML without head, style, script and title elements and their contents, in any case.
std::string DropHiddenElements(std::string_view html);

// HTML: the page, and when its folder holds saved assets, those files in the folder
// "<output stem>_files" beside the output, with the page's links pointed there. Text:
// "Cannot read HTML for text export." or "Cannot write text file.". PDF: "wkhtmltopdf path
// not configured." without a tool, else the converter's errors.
bool ConvertHtmlToOutput(const std::filesystem::path& htmlPath, const std::filesystem::path& outputPath,
                         const EmlConvertOptions& options, const std::filesystem::path& toolPath,
                         std::string& error);

}  // namespace quillfen
