// Maps each format code to its reader and writer, and gives the order of trying every format.
#pragma once

#include <span>

#include "imagekit/codec.h"

namespace imagekit {

struct FormatCodec {
  ImageFormat code;
  const char* name;
  DecodeFunction decode;  // null: the format is not read
  EncodeFunction encode;  // null: the format is not written
};

// The codec of a format code, or null for codes the kit does not know.
const FormatCodec* FindCodec(ImageFormat code);
// Formats tried, in order, when a decode is asked for code 0.
std::span<const ImageFormat> ProbeOrder();
bool CanEncode(ImageFormat code);

// Writes several frames as one multi-page TIFF or multi-frame GIF; other formats write the
// first frame.
bool EncodeFrames(std::span<const CxImage* const> frames, ImageFormat format, std::vector<std::uint8_t>& out,
                  std::string& error);

}  // namespace imagekit
