/*
 * Each function changes fields of the BatchSettings it is given, in place, and touches nothing
 * else.
 */
#include "shell/picture_pages/rotate_page_model.h"

namespace picture_pages {

void RotateLeft(BatchSettings& settings) {
  // Example: from -180 the angle becomes -270, which wraps to 90. From -90 the result -180 stays,
  // because only -270 or less wraps.
  settings.rotateAngle -= 90;
  if (settings.rotateAngle <= -270) settings.rotateAngle += 360;
}

void RotateRight(BatchSettings& settings) {
  settings.rotateAngle += 90;
  if (settings.rotateAngle >= 270) settings.rotateAngle -= 360;
}

void ToggleMirror(BatchSettings& settings) { settings.flipHorizontal = !settings.flipHorizontal; }

void ToggleFlip(BatchSettings& settings) { settings.flipVertical = !settings.flipVertical; }

bool SetAutoRotate(BatchSettings& settings, bool on) {
  settings.autoRotate = on ? 1 : 0;
  return on;
}

void ToggleGrayscale(BatchSettings& settings) { settings.grayscale = !settings.grayscale; }

void ToggleNormalize(BatchSettings& settings) {
  settings.normalizeColors = !settings.normalizeColors;
}

}  // namespace picture_pages
