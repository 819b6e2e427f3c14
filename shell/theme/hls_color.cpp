/*
 * Converts between 0x00BBGGRR colours and hue, lightness and saturation on 0–1 scales, and uses
 * them to lighten a colour. HueToChannel folds a hue back into one turn and reads one channel off
 * a piecewise-linear hue curve. ToByte clamps a channel and rounds it to 0–255.
 */
#include "shell/theme/hls_color.h"

#include <algorithm>
#include <cmath>

namespace theme {
namespace {

double HueToChannel(double low, double high, double hue) {
  // Only one fold each way, enough for the hue ± 1/3 that HlsToRgb passes.
  if (hue < 0) hue += 1;
  if (hue > 1) hue -= 1;
  if (hue < 1.0 / 6) return low + (high - low) * 6 * hue;
  if (hue < 0.5) return high;
  if (hue < 2.0 / 3) return low + (high - low) * (2.0 / 3 - hue) * 6;
  return low;
}

int ToByte(double channel) {
  return static_cast<int>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
}

}  // namespace

HlsColor RgbToHls(ColorRef color) {
  const double red = RedOf(color) / 255.0;
  const double green = GreenOf(color) / 255.0;
  const double blue = BlueOf(color) / 255.0;
  const double high = std::max({red, green, blue});
  const double low = std::min({red, green, blue});
  HlsColor hls;
  hls.lightness = (high + low) / 2;
  const double range = high - low;
  if (range == 0) return hls;
  // Pure red (255, 0, 0): high 1, low 0, lightness 0.5, range 1, so saturation 1 / 1 = 1 and hue
  // 0.
  hls.saturation = hls.lightness <= 0.5 ? range / (high + low) : range / (2 - high - low);
  double hue;
  if (high == red) {
    hue = (green - blue) / range;
  } else if (high == green) {
    hue = 2 + (blue - red) / range;
  } else {
    hue = 4 + (red - green) / range;
  }
  hue /= 6;
  // A negative hue, when green is below blue with red highest, wraps: -1/6 becomes 5/6.
  hls.hue = hue < 0 ? hue + 1 : hue;
  return hls;
}

ColorRef HlsToRgb(const HlsColor& hls) {
  // Greys take this path, returning the same byte for all three channels.
  if (hls.saturation == 0) {
    const int grey = ToByte(hls.lightness);
    return MakeColorRef(grey, grey, grey);
  }
  const double high = hls.lightness <= 0.5 ? hls.lightness * (1 + hls.saturation)
                                           : hls.lightness + hls.saturation -
                                                 hls.lightness * hls.saturation;
  const double low = 2 * hls.lightness - high;
  return MakeColorRef(ToByte(HueToChannel(low, high, hls.hue + 1.0 / 3)),
                      ToByte(HueToChannel(low, high, hls.hue)),
                      ToByte(HueToChannel(low, high, hls.hue - 1.0 / 3)));
}

ColorRef LightColorFromGradient(ColorRef gradientColor) {
  HlsColor hls = RgbToHls(gradientColor);
  // Lightness 0.5 becomes 0.5 + 0.5 × 0.95 = 0.975, and saturation 1 becomes 0.95.
  hls.lightness += (1 - hls.lightness) * 0.95;
  hls.saturation *= 0.95;
  return HlsToRgb(hls);
}

}  // namespace theme
