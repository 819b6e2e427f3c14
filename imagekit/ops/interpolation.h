// Interpolation kernels and edge (overflow) methods of the imaging kit, in its numbering.
#pragma once

#include <cstdint>

namespace imagekit {

enum InterpolationMethod : int {
  kInterpolationNearest = 1,
  kInterpolationBilinear = 2,
  kInterpolationBspline = 3,
  kInterpolationBicubic = 4,   // hard
  kInterpolationBicubic2 = 5,  // soft
  kInterpolationLanczos = 6,
  kInterpolationBox = 7,
  kInterpolationHermite = 8,
  kInterpolationHamming = 9,
  kInterpolationSinc = 10,
  kInterpolationBlackman = 11,
  kInterpolationBessel = 12,
  kInterpolationGaussian = 13,
  kInterpolationQuadratic = 14,
  kInterpolationMitchell = 15,
  kInterpolationCatrom = 16,
  kInterpolationHanning = 17,
  kInterpolationPower = 18,
};
inline constexpr int kFirstInterpolation = kInterpolationNearest;
inline constexpr int kLastInterpolation = kInterpolationPower;

// What a sample outside the picture takes.
enum OverflowMethod : int {
  kOverflowColor = 1,        // the replacement colour
  kOverflowBackground = 2,   // the replacement colour (the picture keeps no background of its own)
  kOverflowTransparent = 3,  // the replacement colour, fully transparent
  kOverflowWrap = 4,         // the picture tiled
  kOverflowRepeat = 5,       // the nearest edge pixel
  kOverflowMirror = 6,       // the picture mirrored at its edges
};

inline bool IsInterpolationMethod(int method) {
  return method >= kFirstInterpolation && method <= kLastInterpolation;
}
inline bool IsOverflowMethod(int method) { return method >= kOverflowColor && method <= kOverflowMirror; }

// Half-width of a kernel's support at scale 1: its weight is 0 from there on.
double KernelRadius(InterpolationMethod method);
// Weight of a kernel at distance x (in source pixels at scale 1) from the sample point;
// kernels are even, and nearest neighbour acts as a box.
double KernelWeight(InterpolationMethod method, double x);

// Index inside 0..size-1 that a coordinate takes under a wrap, repeat or mirror method;
// -1 for a coordinate outside the picture under a colour method.
std::int64_t OverflowIndex(OverflowMethod method, std::int64_t index, std::int64_t size);

}  // namespace imagekit
