// Joins PDF files page by page into one new document with qpdf, and counts a PDF's pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes every page of every part, in list order and page order, to output. The target is
// removed first and the document is written under a work name beside it, then renamed, so a
// failure never leaves a file at the output path. elapsedMilliseconds covers the reading and
// writing (0 when no part could be opened). Errors: "No PDF parts to merge.", "Cannot open a
// rendered PDF part.", "Cannot create the combined PDF.", "Joining the rendered blocks into
// one PDF failed: " + the library's message.
bool MergePdfParts(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& output,
                   std::uint32_t& elapsedMilliseconds, std::string& error);

// The number of pages, or -1 for a missing or damaged file.
int CountPdfPages(const std::filesystem::path& pdf);
