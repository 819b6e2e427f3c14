/*
 * Mixes two colours channel by channel with integer weights that sum to 100, so each result stays
 * within 0..255; e.g. 0 and 200 at 25 percent give 50.
 */
#include "shell/widget_kit/ui_colors.h"

namespace widget_kit {

UiColor UiBlendColor(UiColor a, UiColor b, int percent) {
  if (percent <= 0) return a;
  if (percent >= 100) return b;
  const auto mix = [percent](int from, int to) {
    return static_cast<std::uint8_t>((from * (100 - percent) + to * percent) / 100);
  };
  return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

}  // namespace widget_kit
