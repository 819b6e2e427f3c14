// PNG reader and writer over libpng.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Palette pictures keep their palette and transparency; 16-bit samples are scaled to 8.
bool DecodePng(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// Codec option 1 writes an interlaced file.
bool EncodePng(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace imagekit
