/*
 * Maps a setting's interpolation onto the kit's methods and forwards to the kit's resample or its
 * load-and-resample in one pass.
 */
#include "picture/picture_resize.h"

#include "imagekit/ops/resample.h"
#include "imagekit/ops/streamed_load.h"

namespace picture {
namespace {

// Any number the kit does not know, such as 0 or 19, becomes kDefaultInterpolation.
int KitMethod(int interpolation) {
  return imagekit::IsInterpolationMethod(interpolation) ? interpolation : kDefaultInterpolation;
}

}  // namespace

bool ResamplePicture(CxImage& image, std::int32_t width, std::int32_t height, int interpolation) {
  return imagekit::Resample2(image, width, height, KitMethod(interpolation), imagekit::kOverflowRepeat, nullptr, true);
}

bool LoadPictureResampled(CxImage& image, const std::filesystem::path& path, ImageFormat code,
                          const imagekit::TargetSizeFor& targetFor, int interpolation, imagekit::PictureSize& fullSize) {
  return imagekit::LoadResampled(image, path, code, targetFor, KitMethod(interpolation), true, &fullSize);
}

}  // namespace picture
