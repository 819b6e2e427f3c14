// Colour values of the themes: 0x00BBGGRR, red in the lowest byte.
#pragma once

#include <cstdint>

namespace theme {

using ColorRef = std::uint32_t;

// Each channel is masked to its low byte before shifting: (0, 122, 217) gives 0xD97A00, and a red
// of 256 becomes 0.
constexpr ColorRef MakeColorRef(int red, int green, int blue) {
  return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
// Inverse of MakeColorRef for red; the unused top byte never affects the three getters.
constexpr int RedOf(ColorRef color) { return static_cast<int>(color & 0xFF); }
constexpr int GreenOf(ColorRef color) { return static_cast<int>((color >> 8) & 0xFF); }
constexpr int BlueOf(ColorRef color) { return static_cast<int>((color >> 16) & 0xFF); }

// The themes' own colours.
inline constexpr ColorRef kPaleBlue = 0xFBF1E5;   // 229, 241, 251
inline constexpr ColorRef kBrandBlue = 0xD97A00;  // 0, 122, 217
inline constexpr ColorRef kDeepBlue = 0xB66400;   // 0, 100, 182
inline constexpr ColorRef kLightBlue = 0xE28E53;  // 83, 142, 226
inline constexpr ColorRef kDarkGrey = 0x484848;   // 72, 72, 72
inline constexpr ColorRef kWhite = 0xFFFFFF;

// System colour numbers the themes map or read.
inline constexpr int kActiveCaption = 2;
inline constexpr int kInactiveCaption = 3;
inline constexpr int kWindow = 5;
inline constexpr int kWindowText = 8;
// The base theme's ThemeColor answers both caption-text numbers with kPaleBlue.
inline constexpr int kCaptionText = 9;
inline constexpr int kHighlight = 13;
// This is the one number here that a theme's setup also maps, from the environment's button face.
inline constexpr int kButtonFace = 15;
inline constexpr int kShadow = 16;
inline constexpr int kGrayText = 17;
inline constexpr int kButtonText = 18;
inline constexpr int kInactiveCaptionText = 19;
inline constexpr int kHighlightEdge = 20;
inline constexpr int kDarkEdge = 21;
inline constexpr int kGradientActiveCaption = 27;
inline constexpr int kGradientInactiveCaption = 28;

}  // namespace theme
