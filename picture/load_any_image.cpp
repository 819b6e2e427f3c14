#include "picture/load_any_image.h"

#include "picture/image_type.h"

bool LoadAnyImage(const std::filesystem::path& path, CxImage& image) {
  const ImageFormat code = path.empty() ? imagekit::kFormatUnknown : ImageTypeOfFile(path);
  switch (code) {
    case imagekit::kFormatUnknown:
      return false;
    case picture::kFormatHeif:
    case picture::kFormatWebp:
    case picture::kFormatPsd:
    case picture::kFormatAvif:
      // These need decoders outside the kit, which this program does not carry yet.
      image.Destroy();
      return false;
    default:
      // The kit reads icons and camera RAW files itself. A failed load never leaves an
      // earlier picture behind to pass for the new one.
      if (image.Load(path, code) && image.IsValid() && image.GetWidth() != 0) return true;
      image.Destroy();
      return false;
  }
}
