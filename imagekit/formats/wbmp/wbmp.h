// Wireless bitmap (WBMP type 0) reader.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Black-and-white pictures.
bool DecodeWbmp(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);

}  // namespace imagekit
