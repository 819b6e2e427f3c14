/*
 * Prepares the horizontal taps for FilterRow. Each output's taps are folded onto source columns by
 * the overflow method, and the weight of any tap that the fold rejects goes to that output's
 * outside share instead.
 */
#include "imagekit/ops/filter_rows.h"

#include <optional>

#include "imagekit/ops/pixel_interpolation.h"

namespace imagekit {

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
      // A rejected tap keeps column 0 and weight 0, so FilterRow still reads column 0 but adds
      // nothing from it.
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

}  // namespace imagekit
