// The themes' painting decisions as arithmetic: gradients, backgrounds, the progress fill and
// the colours of captions and button texts. The window toolkit only draws what they give.
#pragma once

#include <optional>

#include "shell/theme/color_ref.h"
#include "shell/theme/paint_managers.h"

namespace theme {

// A solid fill, or a gradient from left to right.
struct AreaFill {
  ColorRef left = 0;
  ColorRef right = 0;
  bool IsGradient() const { return left != right; }
  bool operator==(const AreaFill&) const = default;
};

constexpr AreaFill Solid(ColorRef color) { return {color, color}; }

// A band across the main window, from barLeft to barRight in its client area, takes its part
// of one gradient from brand blue at the left edge to deep blue at the right edge.
AreaFill BandBackground(int barLeft, int barRight, int clientWidth);

// New's window background: white for a client area; a whole window under 150 pixels tall
// gets the brand gradient, a taller one white.
AreaFill WindowBackground(bool clientArea, int windowHeight);

// New's gradient area: colours 3001 to 3000 (reversed right to left), solid when equal.
AreaFill GradientArea(const PaintManager& manager, bool rightToLeft);

// The filled part of a progress bar of the given length and thickness, from its left (or its
// bottom) edge: offset and length along the bar.
struct ProgressSpan {
  int offset = 0;
  int length = 0;
  bool operator==(const ProgressSpan&) const = default;
};
struct ProgressState {
  int length = 0;
  int thickness = 0;
  int position = 0;
  int rangeLow = 0;
  int rangeHigh = 100;
  bool marquee = false;
  int marqueeSize = 0;
};
ProgressSpan ProgressFill(const ProgressState& bar);

// The caption text of a bar's gripper: the request's own colour, else caption text (9) for a
// floating bar and highlight (13) for a docked one.
ColorRef GripperTextColor(const CExtPaintManagerKestrelvan& manager, bool floating,
                          std::optional<ColorRef> requestColor);

// The text colour of a tool-bar or menu-bar button (New).
struct ButtonTextRequest {
  bool enabled = true;
  bool pushed = false;
  bool checked = false;
  bool onMenuBar = false;
  std::optional<ColorRef> normal;
  std::optional<ColorRef> pushedColor;
  std::optional<ColorRef> checkedColor;
  std::optional<ColorRef> disabledColor;
};
ColorRef ButtonTextColor(const CExtPaintManagerKestrelvan& manager,
                         const ButtonTextRequest& request);

// Face and pen of a caption button drawn by hand (New): white with a brand-blue pen while
// hot or pressed, else deep blue with a white pen.
struct CaptionButtonLook {
  ColorRef face = 0;
  ColorRef pen = 0;
  bool operator==(const CaptionButtonLook&) const = default;
};
CaptionButtonLook CaptionButtonColors(int state);

}  // namespace theme
