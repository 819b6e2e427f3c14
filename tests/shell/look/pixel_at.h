// A pixel of a toolkit image as the widget kit's colour.
#pragma once

#include <wx/image.h>

#include "shell/widget_kit/ui_colors.h"

namespace widget_kit {

inline UiColor PixelAt(const wxImage& image, int x, int y) {
  return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

}  // namespace widget_kit
