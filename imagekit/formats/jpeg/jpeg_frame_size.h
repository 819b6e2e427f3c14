// The picture size that a JPEG file's start-of-frame segment declares, read without decoding.
#pragma once

#include <cstdint>
#include <span>

namespace imagekit {

// Walks the segments up to the first start-of-frame; false when the bytes are not a JPEG
// file, a segment runs past the end, or the frame declares an empty picture.
bool ReadJpegFrameSize(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height);

}  // namespace imagekit
