// Reads the PPM and PAM files that outside converters write, row by row straight into the
// image, so that a large picture is never held twice.
#pragma once

#include <filesystem>
#include <string>

#include "imagekit/image.h"

namespace picture {

// 8-bit samples only: binary PPM (P6, maxval 255), or PAM (P7) of depth 3 (RGB) or 4 (RGB
// and alpha) with MAXVAL 255. False with a message in `error` for any other file, a picture
// beyond the kit's limits or a file shorter than its pixels.
bool LoadNetpbmFile(const std::filesystem::path& file, CxImage& image, std::string& error);

}  // namespace picture
