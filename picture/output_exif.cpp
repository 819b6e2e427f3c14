/*
 * Decides whether decoded pixels already stand upright, reckons the size of the APP1 segment an
 * EXIF block adds to a JPEG, and gives up a block that is too large while keeping its orientation.
 * CarryExifOver passes the block, the output's DPI and the upright flag to the patcher.
 */
#include "picture/output_exif.h"

#include <utility>

#include "picture/exif/exif_patch.h"
#include "picture/exif/source_exif.h"
#include "picture/image_effects.h"
#include "picture/load_picture.h"

namespace picture {

bool PixelsUpright(ImageFormat sourceCode, const CxImage& decoded, const BatchSettings& settings) {
  // Pixels from the program's own loaders, and any decoded type other than JPEG, count as upright.
  if (NeedsOwnLoader(sourceCode) || decoded.GetType() != imagekit::kFormatJpeg) return true;
  const std::int32_t orientation = decoded.GetExifOrientation();
  // Only with auto-rotate on and an orientation from 2 to 8 have the effects turned the pixels.
  return settings.autoRotate != 0 && orientation >= 2 && orientation <= 8;
}

namespace {

std::uint32_t OutputDpi(const BatchSettings& settings) { return settings.xDpi != 0 ? settings.xDpi : 72; }

}  // namespace

std::uint64_t ExifSegmentSize(const std::vector<std::uint8_t>& exif) {
  // Marker and length add 4 bytes, and the length field counts itself plus the data, which must
  // fit in 0xFFFF; a 1000-byte block gives 1004.
  return exif.empty() || exif.size() + 2 > 0xFFFF ? 0 : exif.size() + 4;
}

bool GiveUpExifBlock(CxImage& image, std::vector<std::uint8_t>& exif, bool& pixelsUpright) {
  const int orientation = pixelsUpright ? 1 : exif::ExifOrientation(exif);
  // Measured before the block is cleared.
  const bool wasOrientationOnly = exif.size() <= exif::OrientationOnlyExif(1).size();
  exif.clear();
  if (orientation < 2) return false;
  if (!wasOrientationOnly) {
    exif = exif::OrientationOnlyExif(orientation);
    return false;
  }
  TurnByExifOrientation(image, orientation);
  pixelsUpright = true;
  return true;
}

bool CarryExifOver(std::vector<std::uint8_t> exif, const std::filesystem::path& output, bool pixelsUpright,
                   const BatchSettings& settings) {
  return exif::InjectExif(output, std::move(exif), OutputDpi(settings), pixelsUpright);
}

}  // namespace picture
