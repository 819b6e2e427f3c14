// The fonts the themes create, described apart from the toolkit that makes them.
#pragma once

#include <optional>

#include "shell/widget_kit/ui_painter.h"

namespace theme {

using FontSpec = widget_kit::UiFontSpec;

inline constexpr char kThemeFontFace[] = "Segoe UI";

// themeCaptionFont: the stock GUI font's height times 1.5 (truncated toward zero), regular
// weight, in the themes' face.
FontSpec ThemeCaptionFontSpec(int stockFontHeight);

// The font of a frame's caption text: the desktop's small-caption font as read, none when
// the desktop's metrics could not be read. Text is Unicode, so no character set is chosen.
std::optional<FontSpec> CreateNonClientFont(const std::optional<FontSpec>& smallCaptionFont);

}  // namespace theme
