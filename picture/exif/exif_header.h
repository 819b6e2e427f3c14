// The TIFF data of an EXIF APP1 payload, found directly or in a whole JPEG.
#pragma once

#include <cstdint>
#include <optional>

#include "picture/exif/exif_bytes.h"

namespace picture::exif {

struct ExifTiff {
  Bytes tiff;
  bool bigEndian = false;
  std::uint32_t firstDirectory = 0;
};

// An APP1 payload of more than 30 bytes that starts with "Exif" 0, one more byte and a TIFF
// header.
std::optional<ExifTiff> CheckExifHeader(Bytes app1);

// The same for data that starts with FF: its first APP1 segment's payload.
std::optional<ExifTiff> FindExifTiff(Bytes jpegOrApp1);

}  // namespace picture::exif
