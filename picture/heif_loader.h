// HEIC and HEIF pictures through the program's own helper tools/heif.
#pragma once

#include <atomic>
#include <filesystem>

#include "imagekit/image.h"

// Loads the primary picture, or in thumbnail mode its own thumbnail when it has one, through
// a JPEG and, when that gives no picture, a PNG. False with the image emptied and its last
// error set when neither does. Setting *cancel stops the helper.
bool heif2image(const std::filesystem::path& source, CxImage& image, bool thumbnail,
                const std::atomic<bool>* cancel = nullptr);
