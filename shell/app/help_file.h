// The program's help pages, opened with the desktop's default viewer.
#pragma once

#include <filesystem>

// "help/index.html" in the executable's folder.
std::filesystem::path HelpFilePath();

// Opens path with opener (xdg-open when empty) through the process runner; a missing file
// or viewer fails silently. True when the opener ran and succeeded.
bool OpenHelpFile(const std::filesystem::path& path = HelpFilePath(),
                  const std::filesystem::path& opener = {});
