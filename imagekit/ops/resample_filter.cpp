#include "imagekit/ops/resample_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "imagekit/ops/pixel_interpolation.h"
#include "imagekit/ops/row_bands.h"

namespace imagekit {
namespace {

// Horizontal taps with the overflow already applied: source columns, and the share of
// each output pixel that falls outside the picture under a colour method.
struct ColumnTaps {
  std::size_t taps = 0;
  std::vector<std::int32_t> column;
  std::vector<float> weight;
  std::vector<float> outsideShare;
};

// Memory of one thread's ring of filtered rows.
constexpr std::size_t kRingBytes = std::size_t{16} << 20;

std::uint8_t ToSample(float value) {
  return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

ColumnTaps MapColumns(const AxisWeights& axis, std::uint32_t sourceWidth, OverflowMethod overflow) {
  ColumnTaps mapped;
  mapped.taps = axis.taps;
  const std::size_t outputs = axis.first.size();
  mapped.column.assign(outputs * axis.taps, 0);
  mapped.weight.assign(outputs * axis.taps, 0.0f);
  mapped.outsideShare.assign(outputs, 0.0f);
  for (std::size_t i = 0; i < outputs; ++i) {
    for (std::size_t k = 0; k < axis.taps; ++k) {
      const float w = axis.weights[i * axis.taps + k];
      const std::optional<long> column =
          FoldCoordinate(static_cast<long>(axis.first[i]) + static_cast<long>(k), sourceWidth, overflow);
      if (!column) {
        mapped.outsideShare[i] += w;
      } else {
        mapped.column[i * axis.taps + k] = static_cast<std::int32_t>(*column);
        mapped.weight[i * axis.taps + k] = w;
      }
    }
  }
  return mapped;
}

// The values kept per pixel between the passes: the C channels, or with an alpha plane the
// channels weighted by opacity, the opacity, and the channels unweighted (for pixels whose
// every tap is transparent).
template <unsigned C, bool Weighted>
constexpr unsigned kValuesPerPixel = Weighted ? 2 * C + 1 : C;

template <unsigned C, bool Weighted>
void FilterRow(const std::uint8_t* colour, const std::uint8_t* alpha, const ColumnTaps& taps, const float* outside,
               float* out, std::size_t outputs) {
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
void StoreRow(const float* sum, std::size_t outputs, std::uint8_t* colour, std::uint8_t* alpha) {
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

// One thread's share: output rows [begin, end), with a ring of horizontally filtered
// source rows keyed by their position before the overflow.
template <unsigned C, bool Weighted>
void ResampleBand(const PlanePair& source, const PlanePair& target, const ColumnTaps& columns,
                  const AxisWeights& rows, OverflowMethod overflow, const float* outside, std::uint32_t begin,
                  std::uint32_t end) {
  constexpr unsigned kValues = kValuesPerPixel<C, Weighted>;
  const std::size_t rowValues = std::size_t{target.colour.width} * kValues;
  // A ring as deep as the kernel, within a memory budget; a shallower ring only refilters
  // rows that a deep shrink needs again.
  const std::size_t slots = std::clamp<std::size_t>(kRingBytes / (rowValues * sizeof(float)), 1,
                                                    std::max<std::size_t>(rows.taps, 1));
  std::vector<float> ring(slots * rowValues);
  std::vector<std::int64_t> slotRow(slots, std::numeric_limits<std::int64_t>::min());
  std::vector<float> sum(rowValues);
  const auto slotCount = static_cast<std::int64_t>(slots);
  for (std::uint32_t y = begin; y < end; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    float outsideShare = 0.0f;
    for (std::size_t k = 0; k < rows.taps; ++k) {
      const float w = rows.weights[y * rows.taps + k];
      if (w == 0.0f) continue;
      const std::int64_t position = rows.first[y] + static_cast<std::int64_t>(k);
      const std::optional<long> sourceRow =
          FoldCoordinate(static_cast<long>(position), source.colour.height, overflow);
      if (!sourceRow) {
        outsideShare += w;
        continue;
      }
      const auto slot = static_cast<std::size_t>(((position % slotCount) + slotCount) % slotCount);
      float* filtered = ring.data() + slot * rowValues;
      if (slotRow[slot] != position) {
        const auto row = static_cast<std::size_t>(*sourceRow);
        FilterRow<C, Weighted>(source.colour.data + row * source.colour.stride,
                               Weighted ? source.alpha.data + row * source.alpha.stride : nullptr, columns, outside,
                               filtered, target.colour.width);
        slotRow[slot] = position;
      }
      for (std::size_t j = 0; j < rowValues; ++j) sum[j] += w * filtered[j];
    }
    for (std::size_t j = 0; j < rowValues; ++j) sum[j] += outsideShare * outside[j % kValues];
    StoreRow<C, Weighted>(sum.data(), target.colour.width, target.colour.data + std::size_t{y} * target.colour.stride,
                          Weighted ? target.alpha.data + std::size_t{y} * target.alpha.stride : nullptr);
  }
}

template <unsigned C, bool Weighted>
void ResampleBands(const PlanePair& source, const PlanePair& target, const AxisWeights& xWeights,
                   const AxisWeights& yWeights, OverflowMethod overflow, const float* outsideColour) {
  constexpr unsigned kValues = kValuesPerPixel<C, Weighted>;
  // The outside colour in the layout of the values kept per pixel.
  float outside[kValues];
  for (unsigned c = 0; c < C; ++c) {
    outside[c] = Weighted ? outsideColour[c] * outsideColour[C] : outsideColour[c];
    if (Weighted) outside[C + 1 + c] = outsideColour[c];
  }
  if (Weighted) outside[C] = outsideColour[C];
  const ColumnTaps columns = MapColumns(xWeights, source.colour.width, overflow);
  // Each output row filters about source.height / target.height source rows horizontally.
  const std::uint64_t sourceRowsPerRow = std::max<std::uint64_t>(source.colour.height / target.colour.height, 1);
  const std::uint64_t workPerRow =
      std::uint64_t{target.colour.width} * kValues * (yWeights.taps + xWeights.taps * sourceRowsPerRow);
  ForEachRowBand(target.colour.height, workPerRow, [&](std::uint32_t begin, std::uint32_t end) {
    ResampleBand<C, Weighted>(source, target, columns, yWeights, overflow, outside, begin, end);
  });
}

}  // namespace

AxisWeights ComputeAxisWeights(InterpolationMethod method, std::uint32_t sourceSize, std::uint32_t targetSize,
                               bool averaging) {
  AxisWeights axis;
  const double scale = static_cast<double>(sourceSize) / targetSize;
  const double stretch = averaging && scale > 1.0 ? scale : 1.0;
  const double support = KernelRadius(method) * stretch;
  std::vector<std::vector<double>> perOutput(targetSize);
  axis.first.resize(targetSize);
  for (std::uint32_t i = 0; i < targetSize; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    const auto first = static_cast<std::int64_t>(std::ceil(centre - support));
    const auto last = static_cast<std::int64_t>(std::floor(centre + support));
    std::vector<double>& weights = perOutput[i];
    double total = 0.0;
    for (std::int64_t p = first; p <= last; ++p) {
      weights.push_back(KernelWeight(method, (static_cast<double>(p) - centre) / stretch));
      total += weights.back();
    }
    if (std::fabs(total) < 1e-9) {
      // No usable weight (a kernel zero at every tap): the nearest position takes it all.
      std::fill(weights.begin(), weights.end(), 0.0);
      const auto nearest = std::clamp<std::int64_t>(std::llround(centre), first, last);
      weights[static_cast<std::size_t>(nearest - first)] = 1.0;
      total = 1.0;
    }
    for (double& w : weights) w /= total;
    axis.first[i] = first;
    axis.taps = std::max(axis.taps, weights.size());
  }
  axis.weights.assign(std::size_t{targetSize} * axis.taps, 0.0f);
  for (std::uint32_t i = 0; i < targetSize; ++i) {
    std::copy(perOutput[i].begin(), perOutput[i].end(), axis.weights.begin() + static_cast<std::ptrdiff_t>(i * axis.taps));
  }
  return axis;
}

void ResamplePlanes(const PlanePair& source, const PlanePair& target, const AxisWeights& xWeights,
                    const AxisWeights& yWeights, OverflowMethod overflow, const float* outside) {
  const bool weighted = source.alpha.data != nullptr && target.alpha.data != nullptr;
  if (source.colour.channels == 1) {
    return weighted ? ResampleBands<1, true>(source, target, xWeights, yWeights, overflow, outside)
                    : ResampleBands<1, false>(source, target, xWeights, yWeights, overflow, outside);
  }
  return weighted ? ResampleBands<3, true>(source, target, xWeights, yWeights, overflow, outside)
                  : ResampleBands<3, false>(source, target, xWeights, yWeights, overflow, outside);
}

}  // namespace imagekit
