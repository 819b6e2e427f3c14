// Read-modify-write of a small file shared by threads and processes: an exclusive flock on
// the file, then the new content written to a temporary file in the same folder, flushed
// and renamed over the old one. Readers therefore always see a whole file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// Reads the whole file. A missing file reads as empty and is not an error.
std::error_code ReadWholeFile(const std::filesystem::path& file, std::string& content);

// Takes the file's lock (creating the file and its folder when missing), hands its current
// content to change and, when change returns a text, replaces the file with it. The lock is
// held until the new file is in place, so concurrent updates never lose one another.
std::error_code UpdateFileLocked(const std::filesystem::path& file,
                                 const std::function<std::optional<std::string>(const std::string&)>& change);

}  // namespace platform
