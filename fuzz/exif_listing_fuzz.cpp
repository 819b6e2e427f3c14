// libFuzzer target for the EXIF tag lister, the orientation rewrite and the thumbnail search:
// the input as the TIFF data of an APP1 payload, and as a JPEG file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "picture/exif/exif_listing.h"
#include "picture/exif/exif_thumbnail.h"
#include "picture/exif/orientation_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picture::exif;
  std::vector<std::uint8_t> block{'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), data, data + size);
  std::vector<ExifRow> rows;
  ListExifBlock(block, &rows);
  ListExifBlock(block, nullptr);
  FindExifThumbnail(block);
  GetExifOrientation(block, 1);
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  ListExif(file, nullptr);
  ExifThumbnailInfo info;
  ReadExifThumbnailBitmap(file, info);
  return 0;
}
