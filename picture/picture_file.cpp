#include "picture/picture_file.h"

#include <vector>

#include "imagekit/file_bytes.h"

namespace picture {

bool SavePictureFile(CxImage& image, const std::filesystem::path& path, ImageFormat format, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!image.Encode(bytes, format)) {
    error = image.GetLastError();
    return false;
  }
  return imagekit::WriteFileBytes(path, bytes, error);
}

}  // namespace picture
