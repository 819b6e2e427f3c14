/*
 * Derives the theme caption font from the stock height and passes the small-caption font through
 * unchanged.
 */
#include "shell/theme/theme_fonts.h"

namespace theme {

FontSpec ThemeCaptionFontSpec(int stockFontHeight) {
  return FontSpec{kThemeFontFace, static_cast<int>(stockFontHeight * 1.5), 400};
}

std::optional<FontSpec> CreateNonClientFont(const std::optional<FontSpec>& smallCaptionFont) {
  return smallCaptionFont;
}

}  // namespace theme
