/*
 * Paints a skinned window frame for the New theme. When styled, the frame is brand blue with
 * hand-drawn caption buttons; otherwise it is a classic bevelled frame in theme colours. In both
 * cases the icon and the centred, ellipsised title are drawn on top.
 */
#include <algorithm>

#include "shell/theme/theme_painters.h"

namespace theme {
namespace {

using widget_kit::UiColor;
using widget_kit::UiPoint;

// The caption-button state that draws a classic button sunken.
constexpr int kPressed = 3;

// The glyph of a caption button in a centred square half the button's height.
void DrawCaptionGlyph(UiPainter& painter, const CaptionButton& button, UiColor pen) {
  const UiRect& r = button.rect;
  // side is at least 1, so even a very short button gets a glyph; a 20 by 18 button gives side 9
  // at (left+5, top+4).
  const int side = std::max(1, r.Height() / 2);
  const UiPoint topLeft{r.left + (r.Width() - side) / 2, r.top + (r.Height() - side) / 2};
  const UiPoint bottomRight{topLeft.x + side, topLeft.y + side};
  painter.SetPen(pen, 1);
  switch (button.kind) {
    case CaptionButtonKind::kMinimize: {
      // The minimize bar sits at the button's vertical middle, not at the bottom of the glyph
      // square.
      const int middle = r.top + r.Height() / 2;
      painter.Line({topLeft.x, middle}, {bottomRight.x, middle});
      break;
    }
    // Restore draws two squares 2 pixels smaller than the glyph, offset so one shows up and to the
    // right of the other.
    case CaptionButtonKind::kRestore:
      painter.RectOutline({topLeft.x + 2, topLeft.y}, {bottomRight.x, bottomRight.y - 2});
      painter.RectOutline({topLeft.x, topLeft.y + 2}, {bottomRight.x - 2, bottomRight.y});
      break;
    case CaptionButtonKind::kMaximize: painter.RectOutline(topLeft, bottomRight); break;
    case CaptionButtonKind::kClose:
      painter.Line(topLeft, bottomRight);
      painter.Line({bottomRight.x, topLeft.y}, {topLeft.x, bottomRight.y});
      break;
    case CaptionButtonKind::kHelp: {
      widget_kit::UiTextRun run;
      run.text = "?";
      run.box = r;
      run.color = pen;
      run.align = widget_kit::UiTextAlign::kCentre;
      run.centreVertically = true;
      painter.Text(run);
      break;
    }
  }
}

void PaintStyledFrame(UiPainter& painter, const FrameCaptionRequest& request) {
  const UiRect& f = request.frame;
  const UiColor brand = ToUiColor(kBrandBlue);
  // The gradient covers the frame's full width from its top to the caption's bottom. The side and
  // bottom borders below are border pixels wide in solid brand blue, and a one-pixel brand-blue
  // outline closes the edge.
  painter.GradientRect({f.left, f.top, f.right, request.caption.bottom}, brand,
                       ToUiColor(kDeepBlue));
  const int b = request.border;
  painter.FillRect({f.left, request.caption.bottom, f.left + b, f.bottom}, brand);
  painter.FillRect({f.right - b, request.caption.bottom, f.right, f.bottom}, brand);
  painter.FillRect({f.left, f.bottom - b, f.right, f.bottom}, brand);
  Outline3D(painter, f, kBrandBlue, kBrandBlue);
  for (const CaptionButton& button : request.buttons) {
    const CaptionButtonLook look = CaptionButtonColors(button.state);
    painter.FillRect(button.rect, ToUiColor(look.face));
    DrawCaptionGlyph(painter, button, ToUiColor(look.pen));
  }
}

void PaintClassicFrame(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                       const FrameCaptionRequest& request) {
  const UiRect& f = request.frame;
  painter.FillRect(f, ToUiColor(manager.ThemeColor(kButtonFace)));
  const ColorRef from = manager.ThemeColor(request.active ? kActiveCaption : kInactiveCaption);
  const ColorRef to =
      manager.ThemeColor(request.active ? kGradientActiveCaption : kGradientInactiveCaption);
  // The caption gradient needs both the gradient setting and more than 8 bits per pixel; otherwise
  // the caption is filled in one colour.
  if (request.gradientCaptions && request.bitsPerPixel > 8) {
    painter.GradientRect(request.caption, ToUiColor(from), ToUiColor(to));
  } else {
    painter.FillRect(request.caption, ToUiColor(manager.ThemeColor(kActiveCaption)));
  }
  // A maximized window gets no bevel; otherwise two nested outlines make a raised two-pixel
  // border.
  if (!request.maximized) {
    Outline3D(painter, f, manager.ThemeColor(kButtonFace), manager.ThemeColor(kDarkEdge));
    Outline3D(painter, {f.left + 1, f.top + 1, f.right - 1, f.bottom - 1},
              manager.ThemeColor(kHighlightEdge), manager.ThemeColor(kShadow));
  }
  for (const CaptionButton& button : request.buttons) {
    const bool pushed = button.state == kPressed;
    painter.FillRect(button.rect, ToUiColor(manager.ThemeColor(kButtonFace)));
    Outline3D(painter, button.rect, manager.ThemeColor(pushed ? kShadow : kHighlightEdge),
              manager.ThemeColor(pushed ? kHighlightEdge : kShadow));
    // A button in state 0 draws its glyph in gray text.
    const int glyph = button.state == 0 ? kGrayText : kButtonText;
    DrawCaptionGlyph(painter, button, ToUiColor(manager.ThemeColor(glyph)));
  }
}

}  // namespace

bool FrameCaptionPaint(const CExtPaintManagerKestrelvan& manager, UiPainter& painter,
                       const FrameCaptionRequest& request) {
  // Only New paints frames, and only skinned ones; false in either case leaves the native frame.
  if (dynamic_cast<const CExtPaintManagerKestrelvanNew*>(&manager) == nullptr) return false;
  if (!request.skinned) return false;
  if (request.styled) {
    PaintStyledFrame(painter, request);
  } else {
    PaintClassicFrame(manager, painter, request);
  }
  if (!request.icon.Empty()) painter.Image(request.icon, request.iconRect);
  widget_kit::UiTextRun title;
  title.text = request.title;
  title.box = request.captionText;
  title.color = ToUiColor(manager.ThemeColor(request.active ? kCaptionText : kInactiveCaptionText));
  // Without a non-client font, the title falls back to a default FontSpec.
  title.font = request.nonClientFont.value_or(FontSpec{});
  title.align = widget_kit::UiTextAlign::kCentre;
  title.centreVertically = true;
  title.ellipsis = true;
  title.rightToLeft = request.rightToLeft;
  painter.Text(title);
  return true;
}

}  // namespace theme
