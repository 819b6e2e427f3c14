// Decoding a JPEG file row by row at a reduced scale (libjpeg's 1/2, 1/4 and 1/8 decode).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "imagekit/row_source.h"

namespace imagekit {

// The decode scale, 1, 2, 4 or 8, for a picture of the given full size; others mean 1.
using JpegScaleFor = std::function<unsigned(std::uint32_t fullWidth, std::uint32_t fullHeight)>;

// Opens a grey, RGB or YCbCr JPEG file for reading its rows at the scale `scaleFor` picks:
// each side ceil(side / scale), grey as one sample a pixel, colour as R, G, B. The rows
// equal the kit's DecodeJpeg at that scale. Null when the file cannot be opened, is no JPEG,
// has a refused or damaged header, or holds CMYK or YCCK samples.
std::unique_ptr<RowSource> OpenScaledJpegRows(const std::filesystem::path& path, const JpegScaleFor& scaleFor);

}  // namespace imagekit
