// HTML text: escaping text into HTML, and a plain-text copy of an HTML document.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// "&", "<", ">" and the double quote as entities; every other byte copied.
std::string HtmlEscape(std::string_view text);

// Drops every tag; "<br>", "<BR>", "<p>" and "<P>", written exactly so and followed by more
// text, become a line feed. Entities and white space stay as they are; a "<" without a
// later ">" drops the rest.
std::string StripHtmlTags(std::string_view html);

// Writes StripHtmlTags of the HTML file into the text file (no byte-order mark). On failure
// returns false with "Cannot read HTML for text export." or "Cannot write text file." in
// error, and the write's error in writeError when given; on success error is empty.
bool HtmlFileToTextFile(const std::filesystem::path& htmlPath, const std::filesystem::path& textPath,
                        std::string& error, std::error_code* writeError = nullptr);
