// Loads a Windows icon or cursor file the way the system loads an icon at 512 x 512.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "imagekit/image.h"

// The directory entry that fits 512 x 512 best: the smallest difference in size, then the
// most bits per pixel; -1 when the bytes hold no icon directory.
int BestIconEntry(std::span<const std::uint8_t> bytes);

// Decodes the best entry and scales it to 512 x 512; false with the image emptied and its
// last error set when the bytes are no icon.
bool DecodeIconPicture(std::span<const std::uint8_t> bytes, CxImage& image);
bool LoadIconImage(const std::filesystem::path& path, CxImage& image);
