// The two passes of the separable resample, one row at a time: horizontal filtering of a
// source row and the store of a finished output row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagekit/ops/resample_filter.h"

namespace imagekit {

// Horizontal taps with the overflow already applied: source columns, and the share of
// each output pixel that falls outside the picture under a colour method.
struct ColumnTaps {
  std::size_t taps = 0;
  std::vector<std::int32_t> column;
  std::vector<float> weight;
  std::vector<float> outsideShare;
};

inline std::uint8_t ToSample(float value) {
  return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// The horizontal taps of `axis` over a source `sourceWidth` wide, with the overflow applied.
ColumnTaps MapColumns(const AxisWeights& axis, std::uint32_t sourceWidth, OverflowMethod overflow);

// The values kept per pixel between the passes: the C channels, or with an alpha plane the
// channels weighted by opacity, the opacity, and the channels unweighted (for pixels whose
// every tap is transparent).
template <unsigned C, bool Weighted>
constexpr unsigned kValuesPerPixel = Weighted ? 2 * C + 1 : C;

template <unsigned C, bool Weighted>
inline void FilterRow(const std::uint8_t* colour, const std::uint8_t* alpha, const ColumnTaps& taps,
                      const float* outside, float* out, std::size_t outputs) {
  constexpr unsigned kValues = kValuesPerPixel<C, Weighted>;
  const std::int32_t* column = taps.column.data();
  const float* weight = taps.weight.data();
  for (std::size_t x = 0; x < outputs; ++x, column += taps.taps, weight += taps.taps) {
    float sum[kValues] = {};
    for (std::size_t k = 0; k < taps.taps; ++k) {
      const std::uint8_t* pixel = colour + static_cast<std::size_t>(column[k]) * C;
      if constexpr (Weighted) {
        const float opaque = weight[k] * static_cast<float>(alpha[column[k]]);
        for (unsigned c = 0; c < C; ++c) sum[c] += opaque * static_cast<float>(pixel[c]);
        sum[C] += opaque;
        for (unsigned c = 0; c < C; ++c) sum[C + 1 + c] += weight[k] * static_cast<float>(pixel[c]);
      } else {
        for (unsigned c = 0; c < C; ++c) sum[c] += weight[k] * static_cast<float>(pixel[c]);
      }
    }
    const float share = taps.outsideShare[x];
    for (unsigned v = 0; v < kValues; ++v) out[x * kValues + v] = sum[v] + share * outside[v];
  }
}

template <unsigned C, bool Weighted>
inline void StoreRow(const float* sum, std::size_t outputs, std::uint8_t* colour, std::uint8_t* alpha) {
  constexpr unsigned kValues = kValuesPerPixel<C, Weighted>;
  for (std::size_t x = 0; x < outputs; ++x, sum += kValues) {
    if constexpr (Weighted) {
      const float opacity = sum[C];
      alpha[x] = ToSample(opacity);
      for (unsigned c = 0; c < C; ++c) {
        colour[x * C + c] = ToSample(opacity >= 0.5f ? sum[c] / opacity : sum[C + 1 + c]);
      }
    } else {
      for (unsigned c = 0; c < C; ++c) colour[x * C + c] = ToSample(sum[c]);
    }
  }
}

}  // namespace imagekit
