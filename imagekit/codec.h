// The interface every format reader and writer of the kit implements.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imagekit/byte_reader.h"
#include "imagekit/image.h"

namespace imagekit {

// What a decode was asked for besides the bytes.
struct DecodeRequest {
  int frame = 0;               // frame or page to read
  std::uint8_t jpegScale = 1;  // JPEG: decode at 1/2, 1/4 or 1/8 of the size
};

// Fills an empty image from the bytes; false with a message in `error` when the bytes are
// not this format or are damaged. A reader reports its frame count and resolution.
using DecodeFunction = bool (*)(ByteSpan data, const DecodeRequest& request, CxImage& image,
                                std::string& error);
// Writes one or more frames (only multi-frame formats use more than the first); options,
// quality and resolution come from the first frame.
using EncodeFunction = bool (*)(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out,
                                std::string& error);

}  // namespace imagekit
