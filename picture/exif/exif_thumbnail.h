// The thumbnail JPEG that an EXIF block's second directory points to: found in the block,
// read from a file, and decoded with the picture's orientation.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

#include "imagekit/image.h"
#include "picture/exif/exif_bytes.h"

namespace picture::exif {

// The thumbnail inside a JPEG (data starting with FF) or an APP1 payload; none when it is
// absent or does not lie wholly inside the block.
std::optional<Bytes> FindExifThumbnail(Bytes data);
std::optional<std::vector<std::uint8_t>> ReadExifThumbnailBytes(std::istream& file);

// A decoded thumbnail: its size from its own frame header and the orientation to show it in.
struct ExifThumbnailInfo {
  CxImage bitmap;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t orientation = 0;  // 0 when none
  bool decoded = false;
};

// Decodes a JPEG; an orientation in its own EXIF block replaces the one in info.
bool DecodeJpegBitmap(Bytes jpeg, ExifThumbnailInfo& info);
// The file's EXIF thumbnail decoded as it is stored; none when absent or undecodable.
std::optional<CxImage> ReadExifThumbnailPicture(std::istream& file);
// The file's EXIF thumbnail, with the main picture's orientation.
bool ReadExifThumbnailBitmap(std::istream& file, ExifThumbnailInfo& info);
// The whole file as the picture.
bool LoadJpegFileBitmap(std::istream& file, ExifThumbnailInfo& info);

}  // namespace picture::exif
