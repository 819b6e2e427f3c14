// The themes' painters of bars, buttons, fields and frames, drawn through the widget kit's
// painter. Each answers whether the theme painted; false leaves the part to the native look.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/theme/paint_managers.h"
#include "shell/theme/theme_fonts.h"
#include "shell/theme/theme_paint_rules.h"
#include "shell/widget_kit/ui_painter.h"

namespace theme {

using widget_kit::UiPainter;
using widget_kit::UiRect;

widget_kit::UiColor ToUiColor(ColorRef color);
// One-pixel edges: top and left in light, right and bottom in dark.
void Outline3D(UiPainter& painter, const UiRect& rect, ColorRef light, ColorRef dark);

// The paint manager's fonts the painters choose from (the theme's own caption font is the
// theme's).
struct PaintFonts {
  FontSpec caption;
  FontSpec bar;
  FontSpec boldBar;
};

// A rectangle outline in ThemeColor 1000.
bool FlatFramePaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                    const UiRect& rect);
// Paints nothing.
bool BorderFramePaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                      const UiRect& rect);
// New paints nothing.
bool ButtonFacePaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                     const UiRect& rect);
// New fills white.
bool StatusBarBackgroundPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                              const UiRect& rect);

struct GripperRequest {
  UiRect gripper;
  UiRect text;
  bool floating = false;
  bool horizontal = false;
  bool sideBar = false;
  bool rightAlign = false;
  std::string caption;
  std::optional<ColorRef> textColor;
};
bool GripperCaptionPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                         const GripperRequest& request, const PaintFonts& fonts);

struct DropDownFieldRequest {
  UiRect field;
  UiRect text;
  std::string caption;
  bool firstFlag = false;
  bool enabled = true;
  bool rightToLeft = false;
  ColorRef fieldBorder = 0;  // the native look's field border for this field
  int dropDownButtonWidth = 0;
};
bool DropDownFieldPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                        const DropDownFieldRequest& request, const PaintFonts& fonts);

enum class VerticalAlign { kTop, kCentre, kBottom };
struct ButtonTextPaintRequest {
  UiRect rect;
  std::string text;
  ButtonTextRequest colors;  // the state and the request's own colours
  std::optional<FontSpec> font;
  bool bold = false;
  bool vertical = false;
  bool rightToLeft = false;
  bool pushButtonOnRightToLeft = false;  // measured 2 pixels wider
  bool plain = false;                    // a disabled text is never embossed
  widget_kit::UiTextAlign align = widget_kit::UiTextAlign::kCentre;
  VerticalAlign verticalAlign = VerticalAlign::kCentre;
  widget_kit::UiPoint pushedOffset{1, 1};
};
bool ButtonTextPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                     const ButtonTextPaintRequest& request, const PaintFonts& fonts);

enum class CaptionButtonKind { kHelp, kMinimize, kMaximize, kRestore, kClose };
struct CaptionButton {
  CaptionButtonKind kind = CaptionButtonKind::kClose;
  UiRect rect;
  int state = 1;  // 0 inactive, 2 hot, 3 pressed
};
struct FrameCaptionRequest {
  UiRect frame;
  UiRect caption;  // the caption bar inside the frame
  int border = 2;  // the left, right and bottom borders' width
  UiRect captionText;
  std::string title;
  bool active = true;
  bool maximized = false;
  bool skinned = true;
  bool styled = true;  // visual styles in use and the window class's theme opens
  bool gradientCaptions = true;
  int bitsPerPixel = 24;
  bool rightToLeft = false;
  std::vector<CaptionButton> buttons;
  widget_kit::UiImage icon;  // the window's icon, none when empty
  UiRect iconRect;
  std::optional<FontSpec> nonClientFont;  // CreateNonClientFont's answer
};
bool FrameCaptionPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                       const FrameCaptionRequest& request);

}  // namespace theme
