// Where a bitmap drawn by its EXIF orientation and a centred caption land in a rectangle,
// and the turns that bring the bitmap into that orientation; free of any toolkit.
#pragma once

#include <cstdint>

namespace picture::exif {

struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const PixelRect&) const = default;
};

// Flags of an oriented drawing: bits 0-3 the orientation, bit 4 fills the rectangle.
inline constexpr unsigned kOrientationMask = 0x0F;
inline constexpr unsigned kFillRectangle = 0x10;

// The bitmap turned clockwise by quarter turns, then mirrored left to right.
struct OrientationSteps {
  int quarterTurns = 0;
  bool mirror = false;
  bool operator==(const OrientationSteps&) const = default;
};
// Orientation 0 and 1 need no step.
OrientationSteps StepsForOrientation(unsigned orientation);

// The rectangle the bitmap is drawn into: stretched to the whole rectangle with
// kFillRectangle, else shrunk (never enlarged) to fit with its aspect, sides swapped for
// orientations 5 to 8, and centred. Empty at the rectangle's corner for an orientation above 8.
PixelRect PlaceOrientedBitmap(int bitmapWidth, int bitmapHeight, PixelRect target, unsigned flags);

// A caption of the measured size on the rectangle's bottom line, lifted by its height when
// aboveBottom; centred when left is below right, and cut at the right edge when wider.
PixelRect PlaceCenteredText(int textWidth, int textHeight, PixelRect target, bool aboveBottom);

}  // namespace picture::exif
