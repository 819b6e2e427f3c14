// Turns one rendered HTML page into the requested output: a copy of the page with its
// assets, a plain-text file, or a PDF made by the HTML-to-PDF converter.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "emlconv/eml_convert_options.h"

class PageRunner;

namespace quillfen {

// Whether the page was rendered into a job folder, next to the "assets" it links.
enum class PageSource { kRenderedPage, kUserFile };

// HTML: a copy of the page; a rendered page's saved assets go to the folder
// "<output stem>_files" beside the output, with the page's links pointed there ("Cannot
// write HTML output." and, after a blank, "Cannot write <file>: <reason>."). Text: the
// readable text (mail/helpers/readable_text.h), "Cannot read HTML for text export." or
// "Cannot write text file. Cannot write <file>: <reason>.". PDF: NoConverterError
// (converter_fault_text.h) without a tool, else the errors of RunOfflineWkhtmltopdf; the page reaches the converter without its
// remote references (offline_pdf.h), converted by pages when given (the run's long-lived converter).
bool ConvertHtmlToOutput(const std::filesystem::path& htmlPath, const std::filesystem::path& outputPath,
                         const EmlConvertOptions& options, const std::filesystem::path& toolPath,
                         std::string& error, PageSource source = PageSource::kRenderedPage,
                         PageRunner* pages = nullptr);

}  // namespace quillfen
