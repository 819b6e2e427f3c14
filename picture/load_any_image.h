// The one entry that loads a picture of any accepted format into an image of the kit.
#pragma once

#include <atomic>
#include <filesystem>

#include "imagekit/image.h"

// Loads by the format the name stands for (GetImageTypeFromPath). An empty path or a name of
// no known format returns false at once and leaves the image as it was. Otherwise true when
// the image holds the file's picture afterwards; after a failure it holds none. Setting
// *cancel stops an outside converter that runs for the load.
bool LoadAnyImage(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel = nullptr);
