// GIF code streams that never widen their codes: single indices, or runs of one index.
#pragma once

#include <cstdint>
#include <span>

#include "imagekit/formats/gif/gif_code_packer.h"

namespace imagekit {

// Codes a clear code would reset before the decoder widens them: 2^minCodeSize - 2.
inline std::size_t GifCodesPerClear(unsigned minCodeSize) { return (std::size_t{1} << minCodeSize) - 2; }

// One code per index, starting with a clear code and ending with the end code.
void WriteGifUncompressedCodes(std::span<const std::uint8_t> indices, unsigned minCodeSize, GifCodePacker& packer);

// Repeated indices are sent as the longest run of that index the decoder's table holds; the
// encoder follows the entries the decoder makes and clears the table before it widens.
void WriteGifRunLengthCodes(std::span<const std::uint8_t> indices, unsigned minCodeSize, GifCodePacker& packer);

}  // namespace imagekit
