// A JPEG's EXIF thumbnail stretched into the file list's 120 x 95 thumbnail cell on white,
// with the main picture's size; free of any toolkit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "imagekit/image.h"
#include "picture/exif/jpeg_size.h"

namespace thumbs {

struct CellPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const CellPlacement&, const CellPlacement&) = default;
};

// With r = height / width in single precision: r above 95/120 gives (95 / r) by 95 centred
// across, else 120 by (r x 120) centred down; sides truncated and at least 1 pixel.
CellPlacement PlaceExifThumbnail(std::uint32_t width, std::uint32_t height);

struct ExifThumbnailCell {
  // From the file's first start-of-frame segment; 0 x 0 without one.
  picture::exif::JpegImageSize pictureSize;
  // The 120 x 95 cell; none when the file cannot be read or has no decodable EXIF thumbnail.
  std::optional<CxImage> cell;
};
ExifThumbnailCell MakeExifThumbnailCell(const std::filesystem::path& path);

}  // namespace thumbs
