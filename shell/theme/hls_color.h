// Hue, lightness and saturation of a colour, each from 0 to 1, and the themes' light colour.
#pragma once

#include "shell/theme/color_ref.h"

namespace theme {

struct HlsColor {
  double hue = 0;         // 0 up to (not including) 1, a full turn
  double lightness = 0;
  double saturation = 0;
};

HlsColor RgbToHls(ColorRef color);
ColorRef HlsToRgb(const HlsColor& hls);

// The colour of the first gradient colour's hue with its lightness moved 95% of the way
// toward 1 and its saturation lowered by 5%.
ColorRef LightColorFromGradient(ColorRef gradientColor);

}  // namespace theme
