// BMP reader and writer; the DIB part is shared with the icon reader.
#pragma once

#include <optional>

#include "imagekit/codec.h"
#include "imagekit/resolution.h"

namespace imagekit {

bool DecodeBmp(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);
// 1, 4 and 8 bits with their palette, 24 bits, and 32 bits with alpha when the picture has an
// alpha plane.
bool EncodeBmp(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error);

// Where the DIB lies and how to read it.
struct DibLayout {
  std::size_t headerOffset = 0;  // the info header
  std::size_t pixelOffset = 0;   // the pixels; 0: right after the palette
  bool iconMask = false;         // icon: height counts the AND mask too, which follows the pixels
};

bool DecodeDib(ByteSpan data, const DibLayout& layout, CxImage& image, std::string& error);

// The bytes an icon's bitmap stores by its own header: header, masks, palette, colour rows
// and AND mask. None when the header cannot be read or its rows are run-length coded.
std::optional<std::uint64_t> IconBitmapStoredBytes(ByteSpan entry);

}  // namespace imagekit
