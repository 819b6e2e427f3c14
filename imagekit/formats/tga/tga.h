// Truevision TGA reader and writer.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Colour-mapped, true-colour and grey, plain or run-length encoded.
bool DecodeTga(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// 8 bits with a colour map, 24 bits, or 32 bits when the picture has alpha.
bool EncodeTga(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace imagekit
