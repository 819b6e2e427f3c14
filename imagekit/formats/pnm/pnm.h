// PNM (PBM, PGM, PPM, plain and raw) reader and writer.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

bool DecodePnm(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// Black-and-white pictures as P4, grey ones as P5, everything else as P6.
bool EncodePnm(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace imagekit
