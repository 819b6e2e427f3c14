// Creating and deleting folders.
#pragma once

#include <filesystem>

// False for an empty path; true when anything (a file too) already exists at the path;
// otherwise creates the folder with its missing parents and returns whether that worked.
bool EnsureDirectory(const std::filesystem::path& path);

// Deletes the folder and everything under it; does nothing for an empty or missing path.
// Symbolic links are removed, never followed: nothing outside the tree is touched. Failures
// of single deletions are ignored and the walk goes on.
void DeleteDirectoryTree(const std::filesystem::path& path);
