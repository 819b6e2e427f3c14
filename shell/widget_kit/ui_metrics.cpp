/*
 * Integer scaling with rounding, and the kit's pixel sizes derived from one dpi and one edge
 * height.
 */
#include "shell/widget_kit/ui_metrics.h"

#include <cstdint>

namespace widget_kit {

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  // Adding half the divisor to the magnitude rounds half away from zero, e.g. MulDiv(7, 1, 2): (7
  // + 1) / 2 = 4; the 64-bit product keeps number * numerator from overflowing.
  const std::int64_t half = (denominator < 0 ? -denominator : denominator) / 2;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = (product < 0 ? -product : product) + half;
  const std::int64_t quotient = magnitude / (denominator < 0 ? -denominator : denominator);
  return static_cast<int>(negative ? -quotient : quotient);
}

UiMetrics::UiMetrics(int dpi, int edgeHeight) : dpi_(dpi > 0 ? dpi : 96), edgeHeight_(edgeHeight) {}

int UiMetrics::FontHeight(int points) const { return -MulDiv(points, dpi_, 72); }
// At 96 dpi: 5 + 12 = 17; with edge height 2, ControlHeight is 25 and ButtonHeight is 29.
int UiMetrics::LineHeight() const { return MulDiv(5, dpi_, 96) + MulDiv(9, dpi_, 72); }
int UiMetrics::ControlHeight() const { return LineHeight() + 2 * edgeHeight_ + 4; }
int UiMetrics::ButtonHeight() const { return ControlHeight() + 4; }

}  // namespace widget_kit
