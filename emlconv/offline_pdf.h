// PDF output that makes no network access: the converter runs on a copy of the page whose
// remote references are replaced (remote_references.h).
#pragma once

#include <filesystem>
#include <string>

#include "mail/helpers/html_to_pdf_runner.h"

namespace quillfen {

// RunWkhtmltopdf on a copy of the page written beside it (so that its relative links still
// resolve), or in a job folder of its own when its folder takes no new file. The copy is
// removed afterwards. An unreadable page: "HTML input not found."; no copy written: "Cannot
// write the page for the PDF converter. Cannot write <file>: <reason>."; a fault of the
// converter itself: its text in the log and ConverterFaultText (converter_fault_text.h) in
// `error`, naming namedOutput when given: the file that output, a work part, becomes part
// of, as the log's text layer note does. With pages, the run's long-lived converter converts
// the page (html_to_pdf_runner.h).
bool RunOfflineWkhtmltopdf(const std::filesystem::path& tool, const std::filesystem::path& page,
                           const std::filesystem::path& output, unsigned timeoutSeconds, ProcessRunResult& result,
                           std::string& error, const std::filesystem::path& namedOutput = {},
                           PageRunner* pages = nullptr);

}  // namespace quillfen
