// Loads what an outside converter wrote into the caller's image.
#pragma once

#include <filesystem>
#include <string>

#include "imagekit/image.h"

namespace picture {

// Loads `file` (written by a converter) with the kit, a PPM or PAM (kFormatPnm) row by row. An
// empty path, or a file that cannot be read, empties the image and sets its last error
// ("error" when the converter gave one).
bool LoadConvertedPicture(const std::filesystem::path& file, ImageFormat format, const std::string& error,
                          CxImage& image);

}  // namespace picture
