// Loads a Windows icon or cursor file the way the system loads an icon at 512 x 512.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "imagekit/image.h"

// The directory entry that fits 512 x 512 best: the smallest difference in size, then the
// most bits per pixel; -1 when the bytes hold no icon directory.
int BestIconEntry(std::span<const std::uint8_t> bytes);

// The size and depth of an entry's colour bitmap as the system hands it out: a stored
// bitmap's width, half its stored height (colour and mask) and its bits per pixel (1 for an
// icon that holds only a mask); a PNG entry's width and height at 32 bits. None when the
// entry or its image header lies outside the bytes.
struct IconBitmapSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerPixel = 0;
  bool operator==(const IconBitmapSize&) const = default;
};
std::optional<IconBitmapSize> GetIconBitmapSize(std::span<const std::uint8_t> bytes, int entry);

// Decodes the best entry and scales it to 512 x 512; false with the image emptied and its
// last error set when the bytes are no icon.
bool DecodeIconPicture(std::span<const std::uint8_t> bytes, CxImage& image);
bool LoadIconImage(const std::filesystem::path& path, CxImage& image);
