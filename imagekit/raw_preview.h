// The preview picture a camera RAW file carries, read without developing the RAW data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagekit/byte_reader.h"
#include "imagekit/image.h"

namespace imagekit {

// Decodes the file's embedded preview (a JPEG, or an 8-bit RGB bitmap); false with a
// message in `error` when the file has none that can be used.
bool DecodeRawPreview(ByteSpan data, CxImage& image, std::string& error);

// The embedded preview's bytes when it is a JPEG; false with a message in `error` otherwise.
bool ReadRawJpegPreview(ByteSpan data, std::vector<std::uint8_t>& jpeg, std::string& error);

}  // namespace imagekit
