// What the widget kit's vector drawing needs of a drawing surface; the window toolkit's
// device context and the tests' recorder implement it.
#pragma once

#include "shell/widget_kit/ui_colors.h"

namespace widget_kit {

struct UiPoint {
  int x = 0;
  int y = 0;
  bool operator==(const UiPoint&) const = default;
};

class UiPainter {
 public:
  virtual ~UiPainter() = default;
  // Outline primitives with a solid pen, no fill.
  virtual void SetPen(UiColor color, int width) = 0;
  virtual void Line(UiPoint from, UiPoint to) = 0;
  virtual void RectOutline(UiPoint topLeft, UiPoint bottomRight) = 0;
  virtual void CircleOutline(UiPoint centre, int radius) = 0;
};

}  // namespace widget_kit
