/*
 * Finds the TIFF data of an EXIF block by skipping its 6-byte header and checking the TIFF header
 * with ReadTiffHeader. Data that starts with FF is treated as a JPEG and searched for its APP1
 * segment first.
 */
#include "picture/exif/exif_header.h"

#include <cstring>

#include "picture/exif/jpeg_segments.h"
#include "picture/exif/tiff_directory.h"

namespace picture::exif {

std::optional<ExifTiff> CheckExifHeader(Bytes app1) {
  if (app1.size() <= 30 || std::memcmp(app1.data(), "Exif", 5) != 0) return std::nullopt;
  const Bytes tiff = app1.subspan(6);
  const auto header = ReadTiffHeader(tiff);
  if (!header) return std::nullopt;
  return ExifTiff{tiff, header->bigEndian, header->firstDirectory};
}

std::optional<ExifTiff> FindExifTiff(Bytes jpegOrApp1) {
  if (jpegOrApp1.empty() || jpegOrApp1[0] != 0xFF) return CheckExifHeader(jpegOrApp1);
  const auto app1 = FindJpegSegment(jpegOrApp1, kApp1Markers);
  return app1 ? CheckExifHeader(app1->payload) : std::nullopt;
}

}  // namespace picture::exif
