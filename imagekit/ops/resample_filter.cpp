#include "imagekit/ops/resample_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "imagekit/ops/filter_rows.h"
#include "imagekit/ops/pixel_interpolation.h"
#include "imagekit/ops/row_bands.h"

namespace imagekit {
namespace {

// Memory of one thread's ring of filtered rows.
constexpr std::size_t kRingBytes = std::size_t{16} << 20;
// A unit of row work (row_bands.h) stands for about what a rotated pixel costs, some sixteen
// filter taps, so that a thread gets a band of a millisecond or more: a small resample (a
// thumbnail) stays on the calling thread instead of starting threads that cost more than
// they save.
constexpr std::uint64_t kTapsPerWorkUnit = 16;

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
  const std::uint64_t tapsPerRow =
      std::uint64_t{target.colour.width} * kValues * (yWeights.taps + xWeights.taps * sourceRowsPerRow);
  ForEachRowBand(target.colour.height, tapsPerRow / kTapsPerWorkUnit, [&](std::uint32_t begin, std::uint32_t end) {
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
