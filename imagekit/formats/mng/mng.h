// MNG and JNG reader over libmng: the first frame.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// First frame of an MNG or JNG file.
bool DecodeMng(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);

}  // namespace imagekit
