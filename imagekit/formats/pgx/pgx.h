// PGX (one JPEG 2000 test component) reader.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Grey samples up to 16 bits, either byte order.
bool DecodePgx(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);

}  // namespace imagekit
