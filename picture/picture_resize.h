// The interpolating resample that the picture side runs when it changes a picture's size.
#pragma once

#include <cstdint>
#include <filesystem>

#include "imagekit/image.h"
#include "imagekit/ops/shrink_on_load.h"

namespace picture {

// Interpolation method used when a setting names none of the kit's methods.
inline constexpr int kDefaultInterpolation = 5;

// Resizes with the kit's interpolating resample: `interpolation` in the kit's numbering
// (1 to 18), edges repeating the nearest pixel, no averaging over the covered source pixels.
// False, and the picture unchanged, for a side below 1 or a refused size.
bool ResamplePicture(CxImage& image, std::int32_t width, std::int32_t height, int interpolation);

// Loads the picture and resamples it as ResamplePicture does, in one pass that never holds it
// at full size (imagekit::LoadResampled); `fullSize` gets its size before. False, and the
// picture unchanged, when the file does not stream so: the caller then loads it whole.
bool LoadPictureResampled(CxImage& image, const std::filesystem::path& path, ImageFormat code,
                          const imagekit::TargetSizeFor& targetFor, int interpolation, imagekit::PictureSize& fullSize);

}  // namespace picture
