// The variable-width LZW coding of GIF image data, packed into sub-blocks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace imagekit {

enum class GifCoding { kLzw, kUncompressed, kRunLength };

// Appends the minimum code size byte, the data sub-blocks and the block terminator.
void WriteGifImageData(std::span<const std::uint8_t> indices, unsigned minCodeSize, GifCoding coding,
                       std::vector<std::uint8_t>& out);

}  // namespace imagekit
