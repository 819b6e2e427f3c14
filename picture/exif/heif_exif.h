// The EXIF block of a HEIF picture: the "Exif" item that the "meta" box's item information and
// item locations point to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "picture/heif_meta.h"

namespace picture::exif {

using picture::RandomAccessBytes;

// "Exif" 0 0 and the item's TIFF data; false on anything that does not parse.
bool ExtractHeifExif(const RandomAccessBytes& file, std::vector<std::uint8_t>& exif,
                     std::uint32_t* itemId = nullptr);
bool ReadHeifExif(const std::filesystem::path& path, std::vector<std::uint8_t>& exif);

}  // namespace picture::exif
