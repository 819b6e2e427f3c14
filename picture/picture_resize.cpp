#include "picture/picture_resize.h"

#include "imagekit/ops/resample.h"

namespace picture {

bool ResamplePicture(CxImage& image, std::int32_t width, std::int32_t height, int interpolation) {
  if (!imagekit::IsInterpolationMethod(interpolation)) interpolation = kDefaultInterpolation;
  return imagekit::Resample2(image, width, height, interpolation, imagekit::kOverflowRepeat, nullptr, true);
}

}  // namespace picture
