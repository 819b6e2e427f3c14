// Renders a message that the MIME library could not load, through the tolerant reader, with
// a notice that it was read in a tolerant mode.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "emlconv/letter_render.h"
#include "emlconv/tolerant_reader.h"

namespace quillfen {

// One header row, or empty for an empty value; the label is written as it is.
std::string TolerantHeaderRow(std::string_view label, std::string_view value);

// Header table, body as read, attachment list, the attached messages as letters of their own
// and the recovered-message notice.
std::string TolerantLetterHtml(const TolerantMessage& message);

// Writes the standalone page job folder + "index.html". Errors: "Cannot read EML file."
// (unreadable or empty), "Cannot write <index.html>: <reason>.".
bool TolerantRenderPage(const std::filesystem::path& emlPath, const std::filesystem::path& jobFolder,
                        EmlHtmlResult& result, std::string& error);

// The letter fragment of the file; false (fragment unchanged) when it is unreadable or empty.
bool TolerantLetterFromFile(const std::filesystem::path& emlPath, std::string& fragment);

}  // namespace quillfen
