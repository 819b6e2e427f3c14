// Loading a picture that is about to be shrunk straight into the resampler, row by row.
#pragma once

#include <filesystem>

#include "imagekit/image.h"
#include "imagekit/ops/shrink_on_load.h"

namespace imagekit {

// LoadForResample followed by Resample2 (edges repeating) in one pass, never holding the
// full-size picture: a JPEG decoded at the scale JpegShrinkScale picks, or a plain PNG (see
// OpenPngRows), goes row by row into ResampleRows towards targetFor(full size). False, with
// `image` left as it was, when the target is the full size, `format` is neither of those,
// the file is not of a shape that streams, or decoding fails part way: the caller then takes
// the whole-picture road, which reports any fault the same way as before.
bool LoadResampled(CxImage& image, const std::filesystem::path& path, ImageFormat format,
                   const TargetSizeFor& targetFor, int method, bool disableAveraging,
                   PictureSize* fullSize = nullptr);

}  // namespace imagekit
