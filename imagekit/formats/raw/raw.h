// Camera RAW reader over LibRaw.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Develops the picture with the camera white balance at 8 bits per sample.
bool DecodeRaw(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);

}  // namespace imagekit
