// The EXIF block of a JPEG: found among its marker segments, and written into an output JPEG
// as its APP1 segment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "picture/exif/exif_bytes.h"

namespace picture::exif {

// The payload of the first APP1 segment that starts with "Exif" 0 0, searched up to the
// picture data; false when there is none or the markers are damaged.
bool ExtractJpegExif(Bytes jpeg, std::vector<std::uint8_t>& exif);

// True when `head`, the start of a JPEG file, holds every segment before the picture data:
// ExtractJpegExif then finds in the whole file no more than in the head.
bool JpegHeadReachesPictureData(Bytes head);

// The JPEG with exif as its APP1 segment after any leading APP0 segments, replacing an
// "Exif" APP1 found right there; empty when the input is no JPEG or the block is too large
// for a segment (65534 bytes or more).
std::vector<std::uint8_t> JpegWithExif(Bytes jpeg, Bytes exif);

// Rewrites the JPEG file at path with the block, whole or not at all.
bool WriteExifSegment(const std::filesystem::path& path, Bytes exif);

}  // namespace picture::exif
