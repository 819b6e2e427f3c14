/*
 * Blends a logo file into a picture. The logo is loaded, given one uniform opacity, shrunk for
 * previews, and mixed in at offsets worked out from its position code and the settings' offsets.
 */
#include "picture/watermark_logo.h"

#include <algorithm>
#include <cmath>

#include "imagekit/ops/alpha.h"
#include "imagekit/ops/mix.h"
#include "imagekit/ops/resample.h"
#include "picture/image_type.h"
#include "picture/size_arithmetic.h"

namespace {

// Where the logo lies, as offsets of the kit's mix (both counted from the bottom-left).
struct LogoOffsets {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// For a 100 x 50 logo in an 800 x 600 picture at scale 1, code 3 gives x = 50 - 400 = -350 and y =
// 25 - 300 = -275; codes 4 to 6 keep y at 0, and codes 0 and 4 keep x at 0.
LogoOffsets OffsetsFor(const WatermarkSettings& logo, double logoWidth, double logoHeight, std::int32_t width,
                       std::int32_t height, double scaleX, double scaleY) {
  double x = 0;
  if (logo.position == 2 || logo.position == 6) x = logoWidth - width;
  if (logo.position == 1 || logo.position == 3 || logo.position == 5) x = logoWidth * 0.5 - width / 2;
  double y = 0;
  if (logo.position >= 0 && logo.position <= 2) y = logoHeight - height;
  if (logo.position == 3) y = logoHeight * 0.5 - height / 2;
  LogoOffsets offsets;
  // The position part is truncated before the scaled user offset is subtracted, and the difference
  // is truncated again; offsetX 10 at scaleX 0.5 subtracts 5.
  offsets.x = picture::TruncToInt(picture::TruncToInt(x) - logo.offsetX * scaleX);
  offsets.y = picture::TruncToInt(picture::TruncToInt(y) - logo.offsetY * scaleY);
  return offsets;
}

// 255 for an opaque logo, 0 for a fully transparent one.
std::uint8_t LogoOpacity(std::uint8_t transparency) {
  // Transparency above 100 counts as 100; 40 gives 40 * 255 / 100 = 102 cleared, so the opacity is
  // 153.
  const int clear = std::min<int>(transparency, 100) * 255 / 100;
  return static_cast<std::uint8_t>(255 - clear);
}

}  // namespace

void DrawLogoWatermark(CxImage& image, const WatermarkSettings& logo, double scaleX, double scaleY) {
  if (!image.IsValid() || logo.imagePath.empty()) return;
  const ImageFormat code = ImageTypeOfFile(logo.imagePath);
  if (code == imagekit::kFormatUnknown) return;
  CxImage mark;
  if (!mark.Load(logo.imagePath, code) || !mark.IsValid()) return;
  const double logoWidth = mark.GetWidth() * scaleX;
  const double logoHeight = mark.GetHeight() * scaleY;
  const LogoOffsets offsets = OffsetsFor(logo, logoWidth, logoHeight, static_cast<std::int32_t>(image.GetWidth()),
                                         static_cast<std::int32_t>(image.GetHeight()), scaleX, scaleY);
  imagekit::AlphaSet(mark, LogoOpacity(logo.transparency));
  if (scaleX != 1.0 && scaleY != 1.0) {
    imagekit::Resample(mark, picture::TruncToInt(logoWidth), picture::TruncToInt(logoHeight), imagekit::kResampleNearest);
  }
  imagekit::Mix(image, mark, imagekit::kMixAlphaBlend, offsets.x, offsets.y);
}
