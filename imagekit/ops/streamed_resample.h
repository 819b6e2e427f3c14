// Resampling a picture while it is being decoded: each row goes through the horizontal pass
// as it arrives and into the running sums of the output rows that take it, so only one row
// of the full-size picture is ever held.
#pragma once

#include <cstdint>

#include "imagekit/image.h"
#include "imagekit/row_source.h"

namespace imagekit {

// Reads every row of `source` and makes `image` its width x height resample with the kernel
// `method` (the kit's codes, nearest excepted), edges repeating the nearest pixel, averaging
// over the covered source pixels unless `disableAveraging`: the pixels Resample2 gives for
// the same picture and settings. Grey rows give an 8-bit grey picture, colour rows 24 bits;
// opacity rows an alpha plane. The picture takes the source's Info(). False, with `image`
// empty and its last error set, for a refused size, a kernel it does not take or a failed
// row.
bool ResampleRows(RowSource& source, std::uint32_t width, std::uint32_t height, int method, bool disableAveraging,
                  CxImage& image);

}  // namespace imagekit
