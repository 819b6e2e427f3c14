#include "picture/output_exif.h"

#include <utility>

#include "picture/exif/source_exif.h"
#include "picture/load_picture.h"

namespace picture {

bool PixelsUpright(ImageFormat sourceCode, const CxImage& decoded, const BatchSettings& settings) {
  if (NeedsOwnLoader(sourceCode) || decoded.GetType() != imagekit::kFormatJpeg) return true;
  const std::int32_t orientation = decoded.GetExifOrientation();
  return settings.autoRotate != 0 && orientation >= 2 && orientation <= 8;
}

bool CarryExifOver(std::vector<std::uint8_t> exif, const std::filesystem::path& output, bool pixelsUpright,
                   const BatchSettings& settings) {
  const std::uint32_t dpi = settings.xDpi != 0 ? settings.xDpi : 72;
  return exif::InjectExif(output, std::move(exif), dpi, pixelsUpright);
}

}  // namespace picture
