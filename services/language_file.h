// Language files "<code>.lan": one "key=text" pair a line, in UTF-8 with its byte-order
// mark, UTF-16 big-endian with FE FF, or else UTF-16 little-endian.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace services {

// Key to text; keys match exactly.
using LanguageTexts = std::unordered_map<std::wstring, std::wstring>;

// The text of a language file's bytes, decoded by its byte-order mark (which is dropped).
// Invalid sequences become U+FFFD; an odd last byte of UTF-16 is dropped.
std::wstring DecodeLanguageFile(std::string_view bytes);

// The pairs of decoded text. Lines end at LF (a CR before it is dropped). A line is split at
// its first "="; the key is trimmed, the text kept as is apart from "\r" and then "\n"
// becoming CR and LF. Empty lines, lines without "=" and lines starting with "=" are
// skipped; a repeated key takes the last text.
LanguageTexts ParseLanguageText(std::wstring_view text);

// Reads, decodes and parses one file. Empty when it cannot be opened; a read error keeps
// what was read before it.
LanguageTexts ReadLanguageFile(const std::filesystem::path& path);

}  // namespace services
