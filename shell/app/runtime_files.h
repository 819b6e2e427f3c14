// The single-instance files in the user's private runtime folder.
#pragma once

#include <filesystem>

inline constexpr char kInstanceLockName[] = "instance.lock";
inline constexpr char kPathPipeName[] = "mypipe";

// name inside the private runtime folder; empty when that folder cannot be made safely.
std::filesystem::path RuntimeFile(const char* name);
