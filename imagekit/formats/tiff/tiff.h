// TIFF reader and writer over libtiff.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Reads the requested page; reports the page count and resolution.
bool DecodeTiff(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// Codec option: the TIFF compression code (0 picks one by depth); every frame is a page.
bool EncodeTiff(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace imagekit
