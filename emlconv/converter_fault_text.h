// The EML roads' words for a PDF the converter could not make: what failed, in the user's
// terms, without the program's name, which the log keeps.
#pragma once

#include <filesystem>
#include <string>

#include "mail/helpers/html_to_pdf_runner.h"

namespace quillfen {

// Logs that the converter was looked for in vain and returns "Cannot make the PDF <output>:
// the PDF converter was not found.".
std::string NoConverterError(const std::filesystem::path& output);

// "Cannot make the PDF <output>: " and what the converter did: "the PDF converter was not
// found.", "could not be started.", "did not finish within N s.", "failed with code N.",
// "wrote nothing.", "wrote an incomplete PDF." or, for its command line, "the PDF has too
// many parts for the PDF converter.". Empty for ConverterFault::kNone.
std::string ConverterFaultText(const ProcessRunResult& result, const std::filesystem::path& output);

}  // namespace quillfen
