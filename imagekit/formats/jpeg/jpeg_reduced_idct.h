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

// Rounds and shifts right, flooring like libjpeg's DESCALE.
inline std::int64_t Descale(std::int64_t value, int bits) { return (value + (std::int64_t{1} << (bits - 1))) >> bits; }

// A sample from an inverse DCT's output as libjpeg's range limit gives it: -128 to 127
// level-shifted, a little beyond clamped, and far beyond wrapped round (damaged data).
inline std::uint8_t ToSample(std::int64_t value) {
  const auto wrapped = static_cast<int>(value & 1023);
  if (wrapped < 128) return static_cast<std::uint8_t>(wrapped + 128);
  if (wrapped < 512) return 255;
  if (wrapped < 896) return 0;
  return static_cast<std::uint8_t>(wrapped - 896);
}

// The block's mean from its DC coefficient.
inline std::uint8_t InverseDct1x1(std::int16_t dc, std::uint16_t quantiser) {
  return ToSample(Descale(std::int64_t{dc} * quantiser, 3));
}

// Two rows of two pixels; only the coefficients of rows and columns 0, 1, 3, 5 and 7 count.
void InverseDct2x2(const BlockCoefficients& coefficients, const BlockQuantisers& quantisers, std::uint8_t* out,
                   std::size_t rowStride);

}  // namespace imagekit
