// The widget kit's sizes at a screen's dots per inch: font heights, line, control and button
// heights.
#pragma once

namespace widget_kit {

// number * numerator / denominator, rounded half away from zero; -1 for a zero denominator.
int MulDiv(int number, int numerator, int denominator);

class UiMetrics {
 public:
  // dpi below 1 counts as 96; edgeHeight is the system's 3D edge height.
  explicit UiMetrics(int dpi = 96, int edgeHeight = 2);

  int Dpi() const { return dpi_; }
  // -(points * dpi / 72): a character height in pixels.
  int FontHeight(int points) const;
  int LineHeight() const;
  int ControlHeight() const;
  int ButtonHeight() const;

 private:
  int dpi_;
  int edgeHeight_;
};

// The kit's six fonts: points and weight.
struct UiFontRole {
  int points;
  int weight;
};
inline constexpr UiFontRole kUiFonts[] = {{9, 400}, {9, 600}, {9, 400}, {9, 600}, {11, 600}, {14, 600}};
enum UiFontIndex { kRegularFont, kSemiboldFont, kBodyFont, kBodyBoldFont, kSubtitleFont, kTitleFont };

}  // namespace widget_kit
