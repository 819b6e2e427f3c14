// Whether a PDF file is whole: qpdf opens it without repairing anything, finds its trailer
// and cross-reference table, and reads every page with its contents.
#pragma once

#include <filesystem>
#include <string>

// True when the file is a whole PDF of at least one page; otherwise false with the reason
// (qpdf's message, or "it has no pages") in `why`.
bool IsWholePdf(const std::filesystem::path& pdf, std::string& why);
