// Whole-file reading and writing for the kit's load and save.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace imagekit {

// Largest picture file the kit reads.
inline constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;

// A file read in steps; closed when it goes.
using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens a regular file of at most kMaxFileBytes for reading in steps, its length in `size`;
// an empty handle when it cannot be opened or is no such file.
FileHandle OpenFileForSteps(const std::filesystem::path& path, std::uint64_t& size);

bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error);
// The first maxBytes of a regular file (all of a shorter one).
bool ReadFileHead(const std::filesystem::path& path, std::uintmax_t maxBytes, std::vector<std::uint8_t>& bytes,
                  std::string& error);
// Writes the bytes beside the file and renames them over it, so the file is the old one or
// the whole new one; false with a message, and the file as it was, when any step fails.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace imagekit
