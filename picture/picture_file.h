// Writing a picture file so that it either appears whole or not at all.
#pragma once

#include <filesystem>
#include <string>

#include "imagekit/image.h"

namespace picture {

// Encodes the picture in `format`, writes the bytes under a fresh temporary name in the
// target's folder and renames them over `path`. False with a message in `error`, and no
// file left behind, when the format cannot be written or any step fails.
bool SavePictureFile(CxImage& image, const std::filesystem::path& path, ImageFormat format, std::string& error);

}  // namespace picture
