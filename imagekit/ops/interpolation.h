// The interpolation kernels of the kit's numbering: their weights and how far they reach.
#pragma once

#include "imagekit/ops/sampling_methods.h"

namespace imagekit {

inline constexpr int kFirstInterpolation = kInterpolationNearest;
inline constexpr int kLastInterpolation = kInterpolationPower;

inline bool IsInterpolationMethod(int method) {
  return method >= kFirstInterpolation && method <= kLastInterpolation;
}
inline bool IsOverflowMethod(int method) { return method >= kOverflowColor && method <= kOverflowMirror; }

// Half-width of a kernel's support at scale 1: its weight is 0 from there on.
double KernelRadius(InterpolationMethod method);
// Weight of a kernel at distance x (in source pixels at scale 1) from the sample point;
// kernels are even, and nearest neighbour acts as a box.
double KernelWeight(InterpolationMethod method, double x);

}  // namespace imagekit
