// WMF and EMF metafiles, which the kit does not render.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Recognises a metafile and fails with a clear message.
bool DecodeWmf(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);

}  // namespace imagekit
