// The EXIF Orientation of a JPEG or an APP1 payload, read or rewritten in place, and the
// orientation that a turn or flip of the picture gives.
#pragma once

#include <cstdint>
#include <istream>
#include <span>

#include "picture/exif/exif_bytes.h"

namespace picture::exif {

// The Orientation entry (count 1) of IFD0 in a JPEG (data starting with FF) or an APP1
// payload; 0 when absent. A non-zero newValue rewrites the entry as SHORT newValue.
std::uint32_t GetExifOrientation(std::span<std::uint8_t> data, std::uint32_t newValue);
std::uint32_t ReadExifOrientation(Bytes data);
std::uint32_t GetExifOrientationFromFile(std::istream& file);

// The orientation after command 1 or 2 (turn right), 3 (half turn), 4 or 5 (turn left),
// 6 (mirror left to right) or 7 (mirror top to bottom); other commands and orientations
// above 8 leave it.
int ComposeOrientation(int command, int orientation);

}  // namespace picture::exif
