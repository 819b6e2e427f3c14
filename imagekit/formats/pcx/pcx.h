// PCX reader and writer.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// 1, 4 (planar) and 8 bits with a palette, 24 bits in three planes.
bool DecodePcx(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// 1, 4 and 8 bits with their palette, 24 bits in three planes.
bool EncodePcx(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace imagekit
