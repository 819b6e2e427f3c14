/*
 * Paints a theme's bars, gripper captions, drop-down fields and button texts through the widget
 * kit's painter, and answers whether the theme drew the part. Several painters first ask IsNew, so
 * the base theme gives those parts back to the native look while the New theme draws them. Colours
 * come from ThemeColor and the rules in theme_paint_rules.
 */
#include <algorithm>
#include <utility>

#include "shell/theme/theme_painters.h"
#include "shell/widget_kit/ui_glyphs.h"

namespace theme {
namespace {

using widget_kit::UiPoint;
using widget_kit::UiTextAlign;
using widget_kit::UiTextRun;

// Theme colour numbers for the two edges of each gripper groove, read through ThemeColor rather
// than the native query.
constexpr int kGripperLight = 1006;
constexpr int kGripperDark = 1009;
constexpr int kDownArrowGlyph = 5;

// Tells the two themes apart by dynamic type: the New theme, or anything derived from it, answers
// true; the base theme answers false, so it falls back wherever a painter returns on !IsNew.
bool IsNew(const CExtPaintManagerKestrelvan& manager) {
  return dynamic_cast<const CExtPaintManagerKestrelvanNew*>(&manager) != nullptr;
}

UiRect Shrunk(UiRect rect, int dx, int dy) {
  return {rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
}

UiRect Shifted(UiRect rect, int dx, int dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// Draws two raised grooves 3 pixels apart. A horizontal bar gets strips at left+4..7 and
// left+7..10 from top+1 down. A vertical bar gets strips at top+4..7 and top+7..10, inset one
// pixel at each side.
void DrawGripperGrooves(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                        const UiRect& gripper, bool horizontal) {
  const ColorRef light = manager.ThemeColor(kGripperLight);
  const ColorRef dark = manager.ThemeColor(kGripperDark);
  const UiRect first = horizontal
                           ? UiRect{gripper.left + 4, gripper.top + 1, gripper.left + 7, gripper.bottom}
                           : UiRect{gripper.left + 1, gripper.top + 4, gripper.right - 1, gripper.top + 7};
  Outline3D(painter, first, light, dark);
  Outline3D(painter, horizontal ? Shifted(first, 3, 0) : Shifted(first, 0, 3), light, dark);
}

// The text's top left within rect for its size and the request's alignment.
UiPoint PlaceText(const ButtonTextPaintRequest& request, widget_kit::UiSize size) {
  const UiRect& r = request.rect;
  int x = r.left;
  // Centring uses integer halves, so an odd leftover pixel goes to the right: width 100 and text
  // 41 give x = left + 29.
  if (request.align == UiTextAlign::kCentre) x = r.left + (r.Width() - size.width) / 2;
  if (request.align == UiTextAlign::kRight) x = r.right - size.width;
  int y = r.top;
  if (request.verticalAlign == VerticalAlign::kCentre) y = r.top + (r.Height() - size.height) / 2;
  if (request.verticalAlign == VerticalAlign::kBottom) y = r.bottom - size.height;
  if (request.colors.pushed) {
    x += request.pushedOffset.x;
    y += request.pushedOffset.y;
  }
  return {x, y};
}

}  // namespace

widget_kit::UiColor ToUiColor(ColorRef color) {
  return {static_cast<std::uint8_t>(RedOf(color)), static_cast<std::uint8_t>(GreenOf(color)),
          static_cast<std::uint8_t>(BlueOf(color))};
}

// Degenerate rectangles draw nothing. The light top and left edges stop one pixel short, so the
// dark right and bottom edges own the top-right and bottom-left corners.
void Outline3D(UiPainter& painter, const UiRect& rect, ColorRef light, ColorRef dark) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  const auto ui_light = ToUiColor(light);
  const auto ui_dark = ToUiColor(dark);
  painter.FillRect({rect.left, rect.top, rect.right - 1, rect.top + 1}, ui_light);
  painter.FillRect({rect.left, rect.top, rect.left + 1, rect.bottom - 1}, ui_light);
  painter.FillRect({rect.right - 1, rect.top, rect.right, rect.bottom}, ui_dark);
  painter.FillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, ui_dark);
}

bool FlatFramePaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                    const UiRect& rect) {
  const ColorRef edge = manager.ThemeColor(1000);
  Outline3D(painter, rect, edge, edge);
  return true;
}

bool BorderFramePaint(const CExtPaintManagerKestrelvan&, UiPainter&, const UiRect&) {
  return true;
}

// For New, answering true claims the face as painted while drawing nothing. The base theme answers
// false and keeps the native face.
bool ButtonFacePaint(const CExtPaintManagerKestrelvan& manager, UiPainter&, const UiRect&) {
  return IsNew(manager);
}

bool StatusBarBackgroundPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                              const UiRect& rect) {
  if (!IsNew(manager)) return false;
  painter.FillRect(rect, ToUiColor(kWhite));
  return true;
}

bool GripperCaptionPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                         const GripperRequest& request, const PaintFonts& fonts) {
  // Floating bars and docked side bars get a filled caption with text. Every other bar gets a
  // plain gripper: a brand-blue block for New, grooves for the base theme.
  if (request.floating || request.sideBar) {
    painter.FillRect(request.gripper,
                     ToUiColor(manager.ThemeColor(request.floating ? kActiveCaption : 1000)));
    if (request.caption.empty() || request.text.Width() <= 0 || request.text.Height() <= 0) {
      return true;
    }
    UiTextRun run;
    run.text = request.caption;
    run.box = request.text;
    run.box.left += 20;
    run.color = ToUiColor(GripperTextColor(manager, request.floating, request.textColor));
    // A docked side bar uses the theme's own caption font; a floating bar uses the manager's
    // caption font even when it is also a side bar.
    run.font = request.sideBar && !request.floating ? manager.ThemeCaptionFont() : fonts.caption;
    run.align = request.rightAlign ? UiTextAlign::kRight : UiTextAlign::kLeft;
    run.centreVertically = true;
    run.ellipsis = true;
    run.angle = request.horizontal ? 270 : 0;
    painter.Text(run);
    return true;
  }
  if (IsNew(manager)) {
    painter.FillRect(request.gripper, ToUiColor(kBrandBlue));
  } else {
    DrawGripperGrooves(manager, painter, request.gripper, request.horizontal);
  }
  return true;
}

bool DropDownFieldPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                        const DropDownFieldRequest& request, const PaintFonts& fonts) {
  if (!IsNew(manager)) return false;
  const bool enabled = request.enabled;
  // A disabled field is drawn one pixel inside its rectangle on a button-face background; an
  // enabled field fills in the window colour.
  const ColorRef background = manager.ThemeColor(enabled ? kWindow : kButtonFace);
  const UiRect field = enabled ? request.field : Shrunk(request.field, 1, 1);
  if (enabled) {
    // The native push or flat button over the field, in the field's border.
    if (request.firstFlag) painter.FillRect(field, ToUiColor(background));
    Outline3D(painter, field, request.fieldBorder, request.fieldBorder);
  } else if (request.firstFlag) {
    Outline3D(painter, field, manager.ThemeColor(kWindow), request.fieldBorder);
    const int side = std::min(request.dropDownButtonWidth, field.Height());
    const UiPoint arrow{field.right - request.dropDownButtonWidth +
                            (request.dropDownButtonWidth - side) / 2,
                        field.top + (field.Height() - side) / 2};
    widget_kit::UiDrawGlyph(painter, kDownArrowGlyph, arrow, side,
                            ToUiColor(manager.ThemeColor(kWindowText)));
  } else {
    Outline3D(painter, field, request.fieldBorder, request.fieldBorder);
  }
  const UiRect text = enabled ? request.text : Shrunk(request.text, 0, 1);
  painter.FillRect(text, ToUiColor(background));
  if (request.caption.empty()) return true;
  UiTextRun run;
  run.text = request.caption;
  run.box = {text.left + 2, text.top + 2, text.right, text.bottom};
  run.color = enabled ? widget_kit::UiColor{0, 0, 0} : ToUiColor(manager.ThemeColor(kGrayText));
  run.font = fonts.bar;
  run.rightToLeft = request.rightToLeft;
  painter.Text(run);
  return true;
}

bool ButtonTextPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                     const ButtonTextPaintRequest& request, const PaintFonts& fonts) {
  if (!IsNew(manager)) return false;
  // An empty box or empty text returns true with nothing drawn, so the native look does not paint
  // it either.
  if (request.rect.Width() <= 0 || request.rect.Height() <= 0 || request.text.empty()) {
    return true;
  }
  UiTextRun run;
  run.text = request.text;
  run.font = request.font.value_or(request.bold ? fonts.boldBar : fonts.bar);
  run.rightToLeft = request.rightToLeft;
  run.angle = request.vertical ? 90 : 0;
  widget_kit::UiSize size = painter.MeasureText(run.text, run.font);
  if (request.pushButtonOnRightToLeft && request.rightToLeft) size.width += 2;
  // Vertical text is rotated 90 degrees, so its measured width and height swap before placement.
  if (request.vertical) std::swap(size.width, size.height);
  const UiPoint at = PlaceText(request, size);
  run.box = {at.x, at.y, at.x + size.width, at.y + size.height};
  const ButtonTextRequest& colors = request.colors;
  // A disabled text with no colour of its own, unless plain, is embossed: first a highlight-edge
  // copy one pixel down and right, then the shadow-coloured text over it.
  if (!colors.enabled && !colors.disabledColor && !request.plain) {
    UiTextRun highlight = run;
    highlight.box = Shifted(run.box, 1, 1);
    highlight.color = ToUiColor(manager.ThemeColor(kHighlightEdge));
    painter.Text(highlight);
    run.color = ToUiColor(manager.ThemeColor(kShadow));
  } else {
    run.color = ToUiColor(ButtonTextColor(manager, colors));
  }
  painter.Text(run);
  return true;
}

}  // namespace theme
