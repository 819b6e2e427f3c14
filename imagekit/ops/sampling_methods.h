// The kit's numbering of interpolation and overflow methods for reading between pixels.
#pragma once

namespace imagekit {

// How a colour between pixel centres is computed.
enum InterpolationMethod : int {
  kInterpolationNearest = 1,
  kInterpolationBilinear = 2,
  kInterpolationBSpline = 3,
  kInterpolationBicubic = 4,
  kInterpolationBicubicSoft = 5,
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
  kInterpolationCatmullRom = 16,
  kInterpolationHanning = 17,
  kInterpolationPower = 18,
};

// What a read outside the picture gives.
enum OverflowMethod : int {
  kOverflowColor = 1,        // the replacement colour
  kOverflowBackground = 2,   // the replacement colour, white when none is given
  kOverflowTransparent = 3,  // fully transparent
  kOverflowWrap = 4,         // the picture tiled
  kOverflowRepeat = 5,       // the nearest edge pixel
  kOverflowMirror = 6,       // the picture reflected at its edges
};

}  // namespace imagekit
