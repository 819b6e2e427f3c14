// The widget kit's colours (red, green, blue) and their blending.
#pragma once

#include <cstdint>

namespace widget_kit {

// A colour as three 8-bit channels, black by default; equality compares all three channels.
struct UiColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const UiColor&) const = default;
};

// Each channel (a * (100 - percent) + b * percent) / 100; percent 0 or less gives a, 100 or
// more gives b.
UiColor UiBlendColor(UiColor a, UiColor b, int percent);

namespace colors {
// The header band's gradient runs from kAccent to kDarkAccent. The accent button uses kAccent,
// kHoveredAccent, kDarkAccent and kDisabledAccent for its face and kWhite for its text. The plain
// button uses kButtonFace, kPressedFace, kSecondaryBorder, kText and kDisabledText.
inline constexpr UiColor kAccent{44, 107, 171};
inline constexpr UiColor kDarkAccent{31, 79, 128};
inline constexpr UiColor kHoveredAccent{53, 128, 205};
inline constexpr UiColor kDisabledAccent{169, 196, 223};
inline constexpr UiColor kText{26, 26, 26};
inline constexpr UiColor kDisabledText{138, 138, 138};
inline constexpr UiColor kDisabledOnBand{200, 216, 232};
inline constexpr UiColor kButtonFace{251, 251, 251};
inline constexpr UiColor kHoveredToolFace{245, 245, 245};
inline constexpr UiColor kPressedFace{239, 239, 239};
inline constexpr UiColor kSecondaryBorder{185, 185, 185};
inline constexpr UiColor kToolBorder{207, 207, 207};
inline constexpr UiColor kSeparator{226, 226, 226};
inline constexpr UiColor kHeaderLine{25, 69, 103};
inline constexpr UiColor kStatusBackground{253, 246, 221};
inline constexpr UiColor kStatusTopLine{240, 230, 196};
inline constexpr UiColor kStatusLabel{107, 83, 20};
inline constexpr UiColor kStatusDetail{138, 109, 31};
inline constexpr UiColor kHintGlyph{184, 134, 11};
inline constexpr UiColor kUnfocusedSelection{220, 233, 246};
inline constexpr UiColor kOddRow{250, 250, 250};
inline constexpr UiColor kWhite{255, 255, 255};
}  // namespace colors

}  // namespace widget_kit
