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
// Writes the bytes, replacing the file; false with a message when any byte was not written.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace imagekit
