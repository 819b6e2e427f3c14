// Histogram stretch: spreads a picture's colour levels over the full range 0..255.
#pragma once

#include "imagekit/image.h"

namespace imagekit {

// Method 0 stretches red, green and blue by one range (the lowest and highest level of any
// channel), keeping hues; method 1 stretches each channel by its own range. Paletted
// pictures have the palette entries their pixels use stretched. A channel range of one
// level is left as it is. False with the last error set for another method.
bool HistogramStretch(CxImage& image, int method = 0);

}  // namespace imagekit
