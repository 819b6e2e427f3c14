// Decodes a picture file the cheapest way that still gives a thumbnail.
#pragma once

#include <atomic>
#include <filesystem>

#include "imagekit/image.h"

namespace thumbs {

// By the format its name stands for: JPEG at one eighth of its size, icons, a camera RAW
// file's embedded preview only, HEIC, WebP and AVIF through their converters' thumbnail
// modes, PSD through the program's reader, the rest through the kit. Once `cancel` is set a
// running converter or PSD read stops. False with the image emptied when nothing decoded.
bool DecodeThumbnailSource(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel);

}  // namespace thumbs
