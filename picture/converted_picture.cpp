#include "picture/converted_picture.h"

namespace picture {

bool LoadConvertedPicture(const std::filesystem::path& file, ImageFormat format, const std::string& error,
                          CxImage& image) {
  image.Destroy();
  if (file.empty()) {
    image.SetLastError(error);
    return false;
  }
  if (image.Load(file, format) && image.IsValid()) return true;
  image.Destroy();
  return false;
}

}  // namespace picture
