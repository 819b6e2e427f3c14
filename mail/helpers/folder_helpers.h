// Deleting folders; platform::MakeFolder makes them.
#pragma once

#include <filesystem>

// Deletes the folder and everything under it; does nothing for an empty or missing path.
// Symbolic links are removed, never followed: nothing outside the tree is touched. Failures
// of single deletions are ignored and the walk goes on.
void DeleteDirectoryTree(const std::filesystem::path& path);
