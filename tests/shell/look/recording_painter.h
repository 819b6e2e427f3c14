// A painter that records what it is asked to draw; text measures 7 pixels a character by 13.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "shell/widget_kit/ui_painter.h"

namespace widget_kit {

// Holds one FillRect call. The defaulted equality lets tests compare whole records.
struct RecordedFill {
  UiRect rect;
  UiColor color;
  bool operator==(const RecordedFill&) const = default;
};

struct RecordedGradient {
  UiRect rect;
  UiColor left;
  UiColor right;
  bool operator==(const RecordedGradient&) const = default;
};

// Every drawing call is appended to its public vector in call order, so tests can index them, for
// example fills[0] for the first fill. SetPen only keeps the most recent pen.
class RecordingPainter : public UiPainter {
 public:
  void SetPen(UiColor color, int width) override {
    penColor = color;
    penWidth = width;
  }
  void Line(UiPoint from, UiPoint to) override { lines.push_back({from, to}); }
  void RectOutline(UiPoint a, UiPoint b) override { rects.push_back({a, b}); }
  void CircleOutline(UiPoint centre, int radius) override { circles.push_back({centre, radius}); }
  void FillRect(const UiRect& rect, UiColor color) override { fills.push_back({rect, color}); }
  void GradientRect(const UiRect& rect, UiColor left, UiColor right) override {
    gradients.push_back({rect, left, right});
  }
  void Text(const UiTextRun& run) override { texts.push_back(run); }
  void Image(const UiImage& image, const UiRect& rect) override { images.push_back({image, rect}); }
  // Text measures 7 pixels per character of the string_view by 13 high, whatever the font, so
  // "Open" measures 28 by 13 and layouts can be worked out by hand.
  UiSize MeasureText(std::string_view text, const UiFontSpec&) override {
    return {7 * static_cast<int>(text.size()), 13};
  }

  // Ignores the pen fields: true only when no shape, text or image has been recorded.
  bool Empty() const {
    return lines.empty() && rects.empty() && circles.empty() && fills.empty() &&
           gradients.empty() && texts.empty() && images.empty();
  }

  // Keeps only the last SetPen values; penWidth is 0 until one arrives.
  UiColor penColor;
  int penWidth = 0;
  std::vector<std::pair<UiPoint, UiPoint>> lines;
  std::vector<std::pair<UiPoint, UiPoint>> rects;
  std::vector<std::pair<UiPoint, int>> circles;
  std::vector<RecordedFill> fills;
  std::vector<RecordedGradient> gradients;
  std::vector<UiTextRun> texts;
  std::vector<std::pair<UiImage, UiRect>> images;
};

}  // namespace widget_kit
