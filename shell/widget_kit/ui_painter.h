// What the widget kit's vector drawing and the themes' painters need of a drawing surface;
// the window toolkit's device context and the tests' recorder implement it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/widget_kit/ui_colors.h"
#include "shell/widget_kit/ui_layouts.h"

namespace widget_kit {

struct UiPoint {
  int x = 0;
  int y = 0;
  bool operator==(const UiPoint&) const = default;
};

struct UiSize {
  int width = 0;
  int height = 0;
  bool operator==(const UiSize&) const = default;
};

// A font by face, height in pixels (negative for a character height) and weight; an empty
// face is the surface's default font.
struct UiFontSpec {
  std::string face;
  int height = 0;
  int weight = 400;
  bool operator==(const UiFontSpec&) const = default;
};

// A picture's pixels, rows from the top, four bytes each: red, green, blue and alpha.
struct UiImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const UiImage&) const = default;
};

enum class UiTextAlign { kLeft, kCentre, kRight };

// One line of text in a box, on a transparent background.
struct UiTextRun {
  std::string text;
  UiRect box;
  UiColor color;
  UiFontSpec font;
  UiTextAlign align = UiTextAlign::kLeft;
  bool centreVertically = false;
  bool ellipsis = false;  // ends with "..." when too long for the box
  bool rightToLeft = false;
  int angle = 0;  // degrees counter-clockwise
  bool operator==(const UiTextRun&) const = default;
};

class UiPainter {
 public:
  virtual ~UiPainter() = default;
  // Outline primitives with a solid pen, no fill.
  virtual void SetPen(UiColor color, int width) = 0;
  virtual void Line(UiPoint from, UiPoint to) = 0;
  virtual void RectOutline(UiPoint topLeft, UiPoint bottomRight) = 0;
  virtual void CircleOutline(UiPoint centre, int radius) = 0;
  // Fills without an outline; the gradient runs from left to right.
  virtual void FillRect(const UiRect& rect, UiColor color) = 0;
  virtual void GradientRect(const UiRect& rect, UiColor left, UiColor right) = 0;
  virtual void Text(const UiTextRun& run) = 0;
  // Draws the picture over rect, scaled when the sizes differ, blended by its alpha.
  virtual void Image(const UiImage& image, const UiRect& rect) = 0;
  virtual UiSize MeasureText(std::string_view text, const UiFontSpec& font) = 0;
};

}  // namespace widget_kit
