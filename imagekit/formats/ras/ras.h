// Sun raster reader.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// 1, 8, 24 and 32 bits, plain or run-length encoded.
bool DecodeRas(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);

}  // namespace imagekit
