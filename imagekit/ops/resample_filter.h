// Separable kernel resampling of 8-bit sample planes: the engine behind Resample2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagekit/ops/interpolation.h"

namespace imagekit {

// Kernel weights of one axis: output position i takes the `taps` source positions that
// start at first[i] (positions outside the picture included), weights summing to 1.
struct AxisWeights {
  std::size_t taps = 0;
  std::vector<std::int64_t> first;
  std::vector<float> weights;  // taps per output position
};

// Weights for resizing sourceSize samples to targetSize with pixel centres aligned. When
// shrinking with `averaging`, the kernel is stretched by the shrink factor.
AxisWeights ComputeAxisWeights(InterpolationMethod method, std::uint32_t sourceSize, std::uint32_t targetSize,
                               bool averaging);

// Rows of interleaved 8-bit samples, `channels` (1 or 3) a pixel; a null `data` for none.
struct SamplePlane {
  std::uint8_t* data = nullptr;
  std::size_t stride = 0;
  std::uint32_t width = 0, height = 0;
  unsigned channels = 1;
};

// A picture's colour samples and, optionally, its opacity samples (one channel).
struct PlanePair {
  SamplePlane colour;
  SamplePlane alpha;
};

// Resamples `source` into `target` (its size fixed by the weights). With opacity on both
// sides colours are weighted by it, so transparent pixels lend no colour to their
// neighbours. Positions outside the picture follow `overflow`; under a colour method they
// take `outside`: one value a colour channel, then the opacity. Bands of rows run on
// several threads.
void ResamplePlanes(const PlanePair& source, const PlanePair& target, const AxisWeights& xWeights,
                    const AxisWeights& yWeights, OverflowMethod overflow, const float* outside);

}  // namespace imagekit
