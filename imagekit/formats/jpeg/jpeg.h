// JPEG reader and writer over libjpeg-turbo.
#pragma once

#include "imagekit/codec.h"

namespace imagekit {

// Grey, RGB, CMYK and YCCK; density, EXIF orientation and scaled decoding.
bool DecodeJpeg(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// Quality from the image; codec option 16 progressive, 8 optimised Huffman tables.
bool EncodeJpeg(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace imagekit
