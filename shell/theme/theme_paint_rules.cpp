/*
 * Turns the themes' painting choices into plain values: fills, progress spans and text or button
 * colours. It uses the manager's ThemeColor and KitColor where a colour comes from the theme's
 * table.
 */
#include "shell/theme/theme_paint_rules.h"

#include <algorithm>

namespace theme {
namespace {

constexpr int kTallWindow = 150;

// (1 - t) * brand blue + t * deep blue, each part truncated.
ColorRef BandColorAt(double t) {
  // Each channel is mixed separately and truncated; at t = 0.5, a channel going from 10 to 21
  // gives 15.
  const auto mix = [t](int from, int to) { return static_cast<int>((1 - t) * from + t * to); };
  return MakeColorRef(mix(RedOf(kBrandBlue), RedOf(kDeepBlue)),
                      mix(GreenOf(kBrandBlue), GreenOf(kDeepBlue)),
                      mix(BlueOf(kBrandBlue), BlueOf(kDeepBlue)));
}

}  // namespace

AreaFill BandBackground(int barLeft, int barRight, int clientWidth) {
  // A zero or negative width would divide by zero, so it gives solid brand blue. Otherwise a bar
  // from 0 to 400 in an 800-wide client area takes t = 0 to t = 0.5 of the gradient.
  if (clientWidth <= 0) return Solid(kBrandBlue);
  return {BandColorAt(static_cast<double>(barLeft) / clientWidth),
          BandColorAt(static_cast<double>(barRight) / clientWidth)};
}

AreaFill WindowBackground(bool clientArea, int windowHeight) {
  if (clientArea || windowHeight >= kTallWindow) return Solid(kWhite);
  return {kBrandBlue, kDeepBlue};
}

AreaFill GradientArea(const PaintManager& manager, bool rightToLeft) {
  const ColorRef from = manager.KitColor(3001);
  const ColorRef to = manager.KitColor(3000);
  if (from == to) return Solid(from);
  return rightToLeft ? AreaFill{to, from} : AreaFill{from, to};
}

ProgressSpan ProgressFill(const ProgressState& bar) {
  // The range and position are worked in 64 bits so that extreme int bounds cannot overflow; the
  // position is clamped into the range.
  const long long range = static_cast<long long>(bar.rangeHigh) - bar.rangeLow;
  if (range <= 0 || bar.length <= 0) return {};
  const long long position = std::clamp<long long>(bar.position - bar.rangeLow, 0, range);
  if (!bar.marquee) return {0, static_cast<int>(bar.length * position / range)};
  int length = bar.length;
  // The marquee length is cut to whole thickness steps: length 203 at thickness 10 becomes 200. A
  // marqueeSize of 20 over range 100 then gives a 40-long block, and position 50 places it at
  // offset 160 * 50 / 100 = 80.
  if (bar.thickness > 0) length = std::max(1, length - length % bar.thickness);
  const long long block =
      std::clamp<long long>(length * static_cast<long long>(bar.marqueeSize) / range, 0, length);
  return {static_cast<int>((length - block) * position / range), static_cast<int>(block)};
}

ColorRef GripperTextColor(const CExtPaintManagerKestrelvan& manager, bool floating,
                          std::optional<ColorRef> requestColor) {
  if (requestColor) return *requestColor;
  return manager.ThemeColor(floating ? 9 : kHighlight);
}

ColorRef ButtonTextColor(const CExtPaintManagerKestrelvan& manager,
                         const ButtonTextRequest& request) {
  if (!request.enabled) return request.disabledColor.value_or(manager.ThemeColor(kButtonFace));
  if (request.onMenuBar) return request.pushed || request.checked ? kBrandBlue : kWhite;
  if (request.pushed && request.pushedColor) return *request.pushedColor;
  if (request.checked && request.checkedColor) return *request.checkedColor;
  return request.normal.value_or(manager.ThemeColor(kButtonText));
}

CaptionButtonLook CaptionButtonColors(int state) {
  constexpr int kHot = 2;
  constexpr int kPressed = 3;
  if (state == kHot || state == kPressed) return {kWhite, kBrandBlue};
  return {kDeepBlue, kWhite};
}

}  // namespace theme
