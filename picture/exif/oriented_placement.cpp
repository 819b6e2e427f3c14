/*
 * Maps an EXIF orientation to quarter turns plus a mirror, and finds where an oriented bitmap and
 * a caption go in a target rectangle. PlaceOrientedBitmap takes the orientation from the low bits
 * of its flags; PlaceCenteredText does not use the orientation.
 */
#include "picture/exif/oriented_placement.h"

#include <algorithm>

namespace picture::exif {

// The table is indexed by the orientation itself. For example, 6 gives one clockwise quarter turn
// and no mirror. Any value from 9 up gets the default of no step.
OrientationSteps StepsForOrientation(unsigned orientation) {
  static constexpr OrientationSteps kSteps[9] = {{0, false}, {0, false}, {0, true}, {2, false}, {2, true},
                                                 {1, true},  {1, false}, {3, true}, {3, false}};
  return orientation < 9 ? kSteps[orientation] : OrientationSteps{};
}

PixelRect PlaceOrientedBitmap(int bitmapWidth, int bitmapHeight, PixelRect target, unsigned flags) {
  const unsigned orientation = flags & kOrientationMask;
  if (orientation > 8) return {target.left, target.top, target.left, target.top};
  if (flags & kFillRectangle) return target;
  std::int64_t width = bitmapWidth;
  std::int64_t height = bitmapHeight;
  if (orientation >= 5) std::swap(width, height);
  const std::int64_t roomWidth = std::max(0, target.Width());
  const std::int64_t roomHeight = std::max(0, target.Height());
  // Worked case: a 400x300 bitmap at orientation 6 becomes 300x400. In a 200x200 target, the width
  // step gives 200x266 and the height step gives 150x200, centred at left 25, top 0. The products
  // are 64-bit so they cannot overflow int, and division truncates.
  if (width > roomWidth) {
    height = height * roomWidth / width;
    width = roomWidth;
  }
  if (height > roomHeight) {
    width = width * roomHeight / height;
    height = roomHeight;
  }
  const auto left = static_cast<int>((std::int64_t{target.left} + target.right - width) / 2);
  const auto top = static_cast<int>((std::int64_t{target.top} + target.bottom - height) / 2);
  return {left, top, left + static_cast<int>(width), top + static_cast<int>(height)};
}

// Example: a target from 10 to 110 and a text width of 60 give left 30 and right 90. When left is
// not below right, the caption stays at target.left with its measured width.
PixelRect PlaceCenteredText(int textWidth, int textHeight, PixelRect target, bool aboveBottom) {
  const int top = aboveBottom ? target.bottom - textHeight : target.bottom;
  PixelRect text{target.left, top, target.left + textWidth, top + textHeight};
  if (target.left < target.right) {
    const int room = target.Width();
    if (textWidth <= room) {
      text.left = target.left + (room - textWidth) / 2;
      text.right = text.left + textWidth;
    } else {
      text.right = target.right;
    }
  }
  return text;
}

}  // namespace picture::exif
