// The language files "<code>.lan" of a folder. The folder is only listed, never entered:
// a file is found by comparing listed names, so a code can never lead outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace services {

struct LanguageFileEntry {
  std::wstring code;  // the file name without its ".lan", letter case kept
  std::filesystem::path path;
};

// A code names a file in the folder: not empty, no "/", "\" or NUL.
bool IsAcceptableLanguageCode(std::wstring_view code);

// The regular files whose names end in ".lan" in any letter case, with at least one character
// and an acceptable code before it, ordered by name ignoring ASCII case (ties by exact name).
// Empty when the folder is empty, missing or unreadable.
std::vector<LanguageFileEntry> ListLanguageFiles(const std::filesystem::path& folder);

// The file of code: the one whose name is code plus ".lan" in any case, else the first whose
// name matches code ignoring ASCII case. Empty when there is none.
std::filesystem::path FindLanguageFile(const std::filesystem::path& folder, std::wstring_view code);

}  // namespace services
