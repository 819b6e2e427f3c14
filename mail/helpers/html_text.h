// HTML text: escaping text into HTML, and a readable plain-text copy of an HTML file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// "&", "<", ">" and the double quote as entities; every other byte copied.
std::string HtmlEscape(std::string_view text);

// Writes the readable text of the HTML file (readable_text.h) into the text file (no
// byte-order mark). On failure returns false with "Cannot read HTML for text export." or
// "Cannot write text file. Cannot write <text path>: <reason>." in error, and the write's error in writeError when given; on
// success error is empty.
bool HtmlFileToTextFile(const std::filesystem::path& htmlPath, const std::filesystem::path& textPath,
                        std::string& error, std::error_code* writeError = nullptr);
