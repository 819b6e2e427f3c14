// The rotate and effects pages without the toolkit: quarter turns, flips, auto-rotation and
// the two colour effects, written into the settings record.
#pragma once

#include "services/app_settings.h"

namespace picture_pages {

// Quarter turns kept within -180..180: left from -180 gives 90, right from 180 gives -90.
void RotateLeft(BatchSettings& settings);
void RotateRight(BatchSettings& settings);
void ToggleMirror(BatchSettings& settings);  // left to right
void ToggleFlip(BatchSettings& settings);    // top to bottom
// Stores the Auto Rotate box; the five turn buttons are enabled exactly when it returns false.
bool SetAutoRotate(BatchSettings& settings, bool on);

void ToggleGrayscale(BatchSettings& settings);
void ToggleNormalize(BatchSettings& settings);

}  // namespace picture_pages
