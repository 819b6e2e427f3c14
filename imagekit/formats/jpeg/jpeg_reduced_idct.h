// The inverse DCTs that turn one 8 x 8 block into 1 x 1 or 2 x 2 pixels, in libjpeg's own
// integer arithmetic, so that a decode at one eighth gives the pixels libjpeg's scaled
// decode gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace imagekit {

using BlockCoefficients = std::array<std::int16_t, 64>;  // natural (row) order
using BlockQuantisers = std::array<std::uint16_t, 64>;   // natural (row) order

// The block's mean from its DC coefficient.
std::uint8_t InverseDct1x1(std::int16_t dc, std::uint16_t quantiser);

// Two rows of two pixels; only the coefficients of rows and columns 0, 1, 3, 5 and 7 count.
void InverseDct2x2(const BlockCoefficients& coefficients, const BlockQuantisers& quantisers, std::uint8_t* out,
                   std::size_t rowStride);

}  // namespace imagekit
