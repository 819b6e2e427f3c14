// Camera RAW pictures: the embedded preview for thumbnails, the developed picture otherwise.
#pragma once

#include <filesystem>

#include "imagekit/image.h"

// In thumbnail mode the file's embedded preview when it has a usable one, else (and always
// outside thumbnail mode) the picture developed with the camera's white balance at 8 bits.
// False with the image emptied and its last error set when the file is no camera RAW file.
bool raw2image(const std::filesystem::path& path, CxImage& image, bool thumbnail);
