// The themes' tool-bar button with a caption below its icon, toolkit-free: its size, the
// icon it shows and its painting in brand blue, light blue and white.
#pragma once

#include <string>

#include "shell/theme/theme_fonts.h"
#include "shell/widget_kit/ui_painter.h"

namespace theme {

// Room for the base button's content with the caption below it: the caption's extent in the
// bar font, 6 pixels wider and 4 higher. Without a caption, the content's size.
widget_kit::UiSize FunnyToolButtonSize(widget_kit::UiSize content, widget_kit::UiSize caption);

// The second icon when it has pixels, else the first.
const widget_kit::UiImage& FunnyToolButtonIcon(const widget_kit::UiImage& first,
                                               const widget_kit::UiImage& second);

struct FunnyToolButtonFace {
  widget_kit::UiRect rect;
  std::string caption;
  FontSpec barFont;
  const widget_kit::UiImage* icon = nullptr;  // none when null
  bool hot = false;
  bool pushed = false;
  bool enabled = true;
};

// A brand-blue face with a white caption; light blue with a white outline while hot; white
// with a brand-blue outline and caption while pushed; a disabled caption in light blue. The
// caption is centred in a band along the bottom as high as its text plus 4, the icon centred
// at its own size above that band.
void FunnyToolButtonPaint(widget_kit::UiPainter& painter, const FunnyToolButtonFace& face);

}  // namespace theme
