// What the kit's status bar shows and where: the counted label, the detail text when it fits,
// and the hint with its glyph when there is room.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/widget_kit/ui_layouts.h"

namespace widget_kit {

// The label: a text with "%d" gets the count there (nothing else in it is a format), a text
// without it is followed by a blank and the count, no text is the count alone.
std::wstring StatusLabelText(const std::wstring& labelText, std::int32_t count);

struct StatusBarLayout {
  std::wstring label;
  int labelX = 0;
  std::wstring detail;  // empty when not shown
  int detailX = 0;
  bool hintShown = false;
  int hintGlyphX = 0;
  int hintGlyphSize = 0;
  int hintTextLeft = 0;
  int hintTextRight = 0;
};

// Width of a text in one of the kit's fonts.
using TextWidth = std::function<int(const std::wstring& text, int font)>;

StatusBarLayout LayoutStatusBar(const std::wstring& labelText, std::int32_t count,
                                const std::wstring& detail, const std::wstring& hint,
                                UiRect client, const UiMetrics& metrics, const TextWidth& width);

}  // namespace widget_kit
