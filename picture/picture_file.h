// Writing a picture file so that it either appears whole or not at all.
#pragma once

#include <filesystem>
#include <cstdint>
#include <span>
#include <string>

#include "imagekit/image.h"

namespace picture {

// Encodes the picture in `format` (WebP through the outside encoder), writes the bytes under a fresh temporary name in the
// target's folder and renames them over `path`. False with a message in `error`, and no
// file left behind, when the format cannot be written or any step fails.
bool SavePictureFile(CxImage& image, const std::filesystem::path& path, ImageFormat format, std::string& error);

// Writes the bytes under a fresh temporary name in the target's folder and renames them
// over `path`; false with a message in `error`, and no file left behind, on any failure.
bool WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace picture
