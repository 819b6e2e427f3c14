// Whole-file reading and writing for the kit's load and save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace imagekit {

// Largest picture file the kit reads.
inline constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;

bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error);
// Writes the bytes beside the file and renames them over it, so the file is the old one or
// the whole new one; false with a message, and the file as it was, when any step fails.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace imagekit
