#include "picture/picture_file.h"

#include <vector>

#include "imagekit/file_bytes.h"
#include "picture/image_type.h"
#include "picture/webp_codec.h"

namespace picture {

bool WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  return imagekit::WriteFileBytes(path, bytes, error);
}

bool SavePictureFile(CxImage& image, const std::filesystem::path& path, ImageFormat format, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (format == kFormatWebp) {
    if (!EncodeWebpBytes(image, bytes, error)) return false;
  } else if (!image.Encode(bytes, format)) {
    error = image.GetLastError();
    return false;
  }
  return WriteWholeFile(path, bytes, error);
}

}  // namespace picture
