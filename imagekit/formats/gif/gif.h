// GIF reader (frames, transparency) and writer (LZW, one global palette for all frames).
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Reads the requested frame placed on the logical screen; reports the frame count.
bool DecodeGif(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// Codec option 0 LZW, 1 uncompressed, 2 run-length codes; more than 256 colours are quantised.
// Frames keep their delays.
bool EncodeGif(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace imagekit
