// Reading a picture's colour at any point, between pixel centres and beyond its edges.
#pragma once

#include <optional>

#include "imagekit/image.h"
#include "imagekit/ops/sampling_methods.h"

namespace imagekit {

// Colour at (x, y), pixel centres at whole numbers, rows counted from the top. Points
// outside the picture follow `overflow` (OverflowMethod); `replacement` is the colour of
// the colour and background methods. Interpolation codes without a kernel of their own
// here read bilinearly. Colours are weighted by their opacity, so transparent neighbours
// do not darken an edge. An empty picture gives transparent black.
RgbQuad GetPixelColorInterpolated(const CxImage& image, double x, double y, int interpolation, int overflow,
                                  std::optional<RgbQuad> replacement = std::nullopt);

// Reads one picture at many points with one method; the picture must outlive it.
class PixelSampler {
 public:
  PixelSampler(const CxImage& image, int interpolation, int overflow, std::optional<RgbQuad> replacement = std::nullopt);
  // As GetPixelColorInterpolated.
  RgbQuad At(double x, double y) const;

 private:
  static constexpr int kMaxTaps = 8;
  // Taps of one axis: first whole coordinate and a weight for each.
  struct Taps {
    long first = 0;
    int count = 0;
    double weight[kMaxTaps] = {};
  };
  Taps TapsAt(double position) const;
  RgbQuad Tap(long x, long y) const;
  RgbQuad Blend(const Taps& across, const Taps& down) const;
  // All taps inside an opaque 24-bit picture: straight from the rows.
  RgbQuad BlendOpaqueRows(const Taps& across, const Taps& down) const;

  const CxImage& image_;
  int interpolation_;
  int overflow_;
  std::optional<RgbQuad> replacement_;
  double (*kernel_)(double) = nullptr;
  double radius_ = 1.0;
  bool opaqueRgb_ = false;
};

// The pixel that a whole-number point outside the picture stands for under a wrap, repeat
// or mirror overflow; nullopt when it stands for none (colour, background, transparent).
std::optional<long> FoldCoordinate(long coordinate, long size, int overflow);

}  // namespace imagekit
