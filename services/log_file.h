// The log file on disk: rotation of a large file and appending whole lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace services {

// True when a file of this size is moved aside before the next line.
bool NeedsRotation(std::uintmax_t fileSize);

// The name the older generation is moved to: the log path with ".1" appended.
std::filesystem::path RotatedLogPath(const std::filesystem::path& logPath);

// Moves a file larger than the threshold to its rotated name, replacing an older one. A
// failure is ignored: the caller then appends to the large file.
void RotateLogIfLarge(const std::filesystem::path& logPath);

// Opens the file for appending (creating it), writes the UTF-8 byte-order mark when the file
// is empty, then the bytes, and closes it. Uses only open, fstat, write and close, so it is
// async-signal-safe. False when the file does not open or a write fails.
bool AppendToLogFile(const char* logPath, const char* bytes, std::size_t size);

}  // namespace services
