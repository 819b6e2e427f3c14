// Joins PDF files page by page into one new document with qpdf, and counts a PDF's pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Writes every page of every part, in list order and page order, to output. The document
// goes to a work file beside the output through checked writes and is renamed over it only
// once written and closed, so a failure leaves the output as it was. elapsedMilliseconds
// covers the reading and writing (0 when no part could be opened). Errors: "No PDF parts to
// merge.", "Cannot open a rendered PDF part.", "Cannot create the combined PDF.", "Cannot
// write <output>: <reason>." (the reason also in writeError when given), "Joining the
// rendered blocks into one PDF failed: " + the library's message.
bool MergePdfParts(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& output,
                   std::uint32_t& elapsedMilliseconds, std::string& error, std::error_code* writeError = nullptr);

// The number of pages, or -1 for a missing or damaged file.
int CountPdfPages(const std::filesystem::path& pdf);
