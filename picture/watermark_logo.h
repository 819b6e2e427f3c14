// The logo watermark: a picture file blended into the picture at one of seven positions.
#pragma once

#include "imagekit/image.h"
#include "services/watermark_settings.h"

// Loads the logo named by `logo.imagePath` and alpha-blends it into the picture at the
// logo's position, offsets and transparency; scaleX and scaleY shrink the logo and its
// offsets for a preview (the logo is resized only when both differ from 1). A logo that
// cannot be read, or whose name stands for no known format, is skipped.
void DrawLogoWatermark(CxImage& image, const WatermarkSettings& logo, double scaleX, double scaleY);
