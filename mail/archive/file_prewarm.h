// Reads a file once from start to end so that the system caches it before a library that
// reads it piecemeal opens it.
#pragma once

#include <cstdint>
#include <filesystem>

// Reads the file in blocks of 1 MiB through one reused buffer until a read fails or reaches
// the end. Returns the milliseconds taken; 0 when the file cannot be opened.
uint64_t PrewarmFile(const std::filesystem::path& path);
