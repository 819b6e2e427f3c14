// Camera RAW pictures: the embedded preview for thumbnails, the developed picture otherwise.
#pragma once

#include <filesystem>

#include "imagekit/image.h"

// In thumbnail mode the file's embedded preview when it has a usable one, else (and always
// outside thumbnail mode) the picture developed with the camera's white balance at 8 bits;
// a preview that cannot be used is logged before the picture is developed. False with the
// image emptied and its last error set (and logged) when the file is no camera RAW file, or
// is cut or damaged: such a file is neither developed nor read as another format.
bool raw2image(const std::filesystem::path& path, CxImage& image, bool thumbnail);
