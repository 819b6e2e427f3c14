// The program's help file, opened with the desktop's default viewer.
#pragma once

#include <filesystem>

// "Tamblet.chm" in the executable's folder.
std::filesystem::path HelpFilePath();

// Opens path with opener (xdg-open when empty) through the process runner; a missing file
// or viewer fails silently. True when the opener ran and succeeded.
bool OpenHelpFile(const std::filesystem::path& path = HelpFilePath(),
                  const std::filesystem::path& opener = {});
