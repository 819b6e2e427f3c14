/*
 * Draws the kit's line glyphs from a constant table. Each glyph is a list of line, rectangle and
 * circle primitives in 24-unit grid coordinates. UiDrawGlyph scales these coordinates to the
 * requested size and passes them to a UiPainter, so the same table draws on any painter and at any
 * size.
 */
#include "shell/widget_kit/ui_glyphs.h"

#include <algorithm>
#include <initializer_list>

#include "shell/widget_kit/ui_metrics.h"

namespace widget_kit {
namespace {

enum class Shape { kLine, kRect, kCircle };

// Lines and rectangles join two grid points; a circle is a centre and a radius in x1.
struct Primitive {
  Shape shape;
  int x1, y1, x2, y2;
};

// Short builders keep the table rows compact; C stores the radius in x2 and leaves y2 at 0.
constexpr Primitive L(int x1, int y1, int x2, int y2) { return {Shape::kLine, x1, y1, x2, y2}; }
constexpr Primitive R(int x1, int y1, int x2, int y2) { return {Shape::kRect, x1, y1, x2, y2}; }
constexpr Primitive C(int x, int y, int radius) { return {Shape::kCircle, x, y, radius, 0}; }

using Glyph = std::initializer_list<Primitive>;

// clang-format off
constexpr Glyph kGlyphs[kGlyphCount] = {
  {R(5,3,19,21), L(14,3,19,8), L(14,3,14,8), L(14,8,19,8), L(12,12,12,18), L(9,15,15,15)},
  {L(3,7,9,7), L(9,7,11,9), L(11,9,21,9), R(3,7,21,19), L(12,12,12,17), L(9,14,15,14)},
  {L(5,7,19,7), L(10,7,10,5), L(10,5,14,5), L(14,5,14,7), L(8,7,9,20), L(16,7,15,20),
   L(9,20,15,20)},
  {L(12,5,12,19), L(5,12,12,5), L(12,5,19,12)},
  {L(12,19,12,5), L(5,12,12,19), L(12,19,19,12)},
  {L(15,6,9,12), L(9,12,15,18)},
  {L(9,6,15,12), L(15,12,9,18)},
  {C(12,12,3), L(12,2,12,5), L(12,19,12,22), L(2,12,5,12), L(19,12,22,12), L(5,5,7,7),
   L(17,17,19,19), L(19,5,17,7), L(7,17,5,19)},
  {R(5,3,19,21), L(14,3,19,8), L(12,17,12,10), L(9,13,12,10), L(12,10,15,13)},
  {R(3,4,11,20), R(13,4,21,20), L(5,9,9,9), L(5,13,9,13), L(15,9,19,9), L(15,13,19,13)},
  {R(3,3,10,10), R(3,14,10,21), R(14,9,21,16), L(10,6,12,6), L(12,6,12,12), L(10,18,12,18),
   L(12,18,12,12), L(12,12,14,12)},
  {R(3,9,10,16), R(14,3,21,10), R(14,14,21,21), L(10,12,12,12), L(12,6,12,18), L(12,6,14,6),
   L(12,18,14,18)},
  {C(12,12,9), L(12,7,12,13), L(12,16,12,17)},
  {L(6,8,18,8), L(6,8,9,5), L(18,16,6,16), L(18,16,15,19)},
  {L(20,12,5,12), L(5,12,11,6), L(5,12,11,18)},
  {L(3,8,10,8), L(10,8,12,10), L(12,10,21,10), L(3,8,3,19), L(3,19,19,19), L(21,10,21,13),
   L(19,19,22,12), L(22,12,6,12), L(6,12,3,19)},
};
// clang-format on

}  // namespace

void UiDrawGlyph(UiPainter& painter, int glyph, UiPoint origin, int size, UiColor color) {
  // Glyph numbers are 1-based, and the table is indexed with glyph - 1.
  if (glyph < 1 || glyph > kGlyphCount) return;
  // Grid units are scaled by size / 24 through MulDiv; e.g. size 48 maps grid 12 to 24 pixels.
  const auto scale = [size](int grid) { return MulDiv(grid, size, 24); };
  const auto point = [&](int x, int y) { return UiPoint{origin.x + scale(x), origin.y + scale(y)}; };
  // The stroke width grows with size: size 24 gives 2, while size 8 gives 0, which is raised to 1.
  painter.SetPen(color, std::max(1, size * 11 / 100));
  for (const Primitive& p : kGlyphs[glyph - 1]) {
    switch (p.shape) {
      case Shape::kLine: painter.Line(point(p.x1, p.y1), point(p.x2, p.y2)); break;
      case Shape::kRect: painter.RectOutline(point(p.x1, p.y1), point(p.x2, p.y2)); break;
      case Shape::kCircle: painter.CircleOutline(point(p.x1, p.y1), scale(p.x2)); break;
    }
  }
}

}  // namespace widget_kit
