// Decoding a plain PNG file row by row.
#pragma once

#include <filesystem>
#include <memory>

#include "imagekit/row_source.h"

namespace imagekit {

// Opens a non-interlaced PNG file of grey or RGB samples, with or without an alpha channel
// and without a transparent colour, for reading its rows: 16-bit samples scaled to 8 as the
// kit's DecodePng does. Null when the file cannot be opened, is no PNG, has a refused
// header, or has any other shape (palette, fewer than 8 bits, interlacing, tRNS).
std::unique_ptr<RowSource> OpenPngRows(const std::filesystem::path& path);

}  // namespace imagekit
