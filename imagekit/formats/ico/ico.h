// Windows icon reader: BMP and PNG entries.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Reads the requested entry (frame); reports the entry count.
bool DecodeIco(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);

}  // namespace imagekit
