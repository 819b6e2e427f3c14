// EXIF carry-over: the source picture's block read, patched for the output and written into
// the output JPEG; and the source's file times given to the output.
#pragma once

#include <time.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace picture::exif {

// The block of a JPEG file, a HEIF file's Exif item, or a camera RAW file's JPEG preview.
bool ReadSourceExif(const std::filesystem::path& source, std::vector<std::uint8_t>& exif);

// Patches the block (resolution dpi, orientation 1 when pixelsTurned) and writes it into the
// output JPEG; false for an empty block or a failed rewrite, which leaves the output as it was.
bool InjectExif(const std::filesystem::path& jpeg, std::vector<std::uint8_t> exif, std::uint32_t dpi,
                bool pixelsTurned);

// The destination takes the source's access and modification times (a file's birth time
// cannot be set on Linux).
bool CopyFileTimes(const std::filesystem::path& source, const std::filesystem::path& destination);

// A file's access and modification times, read before the file may be replaced.
struct FileTimes {
  timespec access{};
  timespec modification{};
};
bool ReadFileTimes(const std::filesystem::path& path, FileTimes& times);
bool SetFileTimes(const std::filesystem::path& path, const FileTimes& times);

}  // namespace picture::exif
