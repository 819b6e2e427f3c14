// Whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Copies one file beside the target and renames the copy over it, replacing an existing
// target only with a whole copy.
bool CopyFileReplace(const std::filesystem::path& source, const std::filesystem::path& target);
// The same with the error of the first failed step (opening, reading, writing, closing or
// renaming); the target is then left as it was.
std::error_code CopyFileAside(const std::filesystem::path& source, const std::filesystem::path& target);

// Reads every byte of the file into output. On failure (cannot open, read error, not a
// file) returns false and leaves output as it was. An empty file gives true and no bytes.
bool ReadFileBytes(const std::filesystem::path& path, std::string& output);

// Writes all bytes to a temporary file beside the path and renames it over the path, so the
// file is the old one or the whole new one; zero bytes give an empty file.
bool WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// True when the existing file opens for reading and a read of one byte succeeds (an empty
// file included); false for a folder or a file that cannot be opened or read.
bool CanReadFile(const std::filesystem::path& path);

// "Cannot write <path>: <the system's reason>." for a failed write of the file.
std::string CannotWriteText(const std::filesystem::path& path, const std::error_code& cause);

// Removes the file if it is there, ignoring any error (cleaning up after a failure).
void RemoveQuietly(const std::filesystem::path& path);
