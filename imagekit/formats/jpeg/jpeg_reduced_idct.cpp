#include "imagekit/formats/jpeg/jpeg_reduced_idct.h"


namespace imagekit {
namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
// sqrt(2) times sums of the odd cosines, scaled by 2^13.
constexpr std::int64_t kOdd7 = -5906;   // c7 - c5 + c3 - c1
constexpr std::int64_t kOdd5 = 6967;    // -c1 + c3 + c5 + c7
constexpr std::int64_t kOdd3 = -10426;  // -c1 + c3 - c5 - c7
constexpr std::int64_t kOdd1 = 29692;   // c1 + c3 + c5 + c7

}  // namespace

void InverseDct2x2(const BlockCoefficients& coefficients, const BlockQuantisers& quantisers, std::uint8_t* out,
                   std::size_t rowStride) {
  const auto dequantised = [&](int row, int column) {
    const int at = row * 8 + column;
    return std::int64_t{coefficients[at]} * quantisers[at];
  };
  // Columns first, into two rows of the columns that count. Straight sums without
  // shortcuts: a column of zeros gives zeros, and libjpeg's shortcuts give what the sums give.
  std::int64_t work[2][8] = {};
  for (const int column : {0, 1, 3, 5, 7}) {
    const std::int64_t even = dequantised(0, column) << (kConstBits + 2);
    const std::int64_t odd = dequantised(7, column) * kOdd7 + dequantised(5, column) * kOdd5 +
                             dequantised(3, column) * kOdd3 + dequantised(1, column) * kOdd1;
    work[0][column] = Descale(even + odd, kConstBits - kPass1Bits + 2);
    work[1][column] = Descale(even - odd, kConstBits - kPass1Bits + 2);
  }
  for (int row = 0; row < 2; ++row) {
    const std::int64_t* w = work[row];
    const std::int64_t even = w[0] << (kConstBits + 2);
    const std::int64_t odd = w[7] * kOdd7 + w[5] * kOdd5 + w[3] * kOdd3 + w[1] * kOdd1;
    out[row * rowStride] = ToSample(Descale(even + odd, kConstBits + kPass1Bits + 3 + 2));
    out[row * rowStride + 1] = ToSample(Descale(even - odd, kConstBits + kPass1Bits + 3 + 2));
  }
}

}  // namespace imagekit
