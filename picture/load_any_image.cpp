#include "picture/load_any_image.h"

#include "picture/image_type.h"
#include "picture/load_picture.h"

bool LoadAnyImage(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel) {
  const ImageFormat code = path.empty() ? imagekit::kFormatUnknown : ImageTypeOfFile(path);
  if (code == imagekit::kFormatUnknown) return false;
  // The quick form of every own loader; a failed load never leaves an earlier picture behind.
  return picture::LoadPictureFile(path, code, image, true, cancel);
}
