// The fonts the themes create, described apart from the toolkit that makes them.
#pragma once

#include <string>

namespace theme {

struct FontSpec {
  std::string face;
  int height = 0;  // pixels; negative for a character height, as the stock font gives it
  int weight = 400;
  bool operator==(const FontSpec&) const = default;
};

inline constexpr char kThemeFontFace[] = "Segoe UI";

// themeCaptionFont: the stock GUI font's height times 1.5 (truncated toward zero), regular
// weight, in the themes' face.
FontSpec ThemeCaptionFontSpec(int stockFontHeight);

}  // namespace theme
