/*
 * Computes the button's size from its content and caption, picks which icon to show, and paints
 * the button. ColorsFor chooses the face, caption and outline colours from the state.
 * FunnyToolButtonPaint fills the face, draws the caption in a band along the bottom, and centres
 * the icon in the space above that band.
 */
#include "shell/theme/funny_tool_button_look.h"

#include <algorithm>

#include "shell/theme/theme_painters.h"

namespace theme {
namespace {

using widget_kit::UiColor;
using widget_kit::UiImage;
using widget_kit::UiSize;

constexpr int kCaptionExtraWidth = 6;
constexpr int kCaptionExtraHeight = 4;

struct FaceColors {
  ColorRef face;
  ColorRef caption;
  bool outlined;
  ColorRef outline;
};

FaceColors ColorsFor(const FunnyToolButtonFace& face) {
  // Checked in order: disabled overrides pushed and hot, and pushed overrides hot, so a disabled
  // pushed button paints as disabled.
  if (!face.enabled) return {kBrandBlue, kLightBlue, false, 0};
  if (face.pushed) return {kWhite, kBrandBlue, true, kBrandBlue};
  if (face.hot) return {kLightBlue, kWhite, true, kWhite};
  return {kBrandBlue, kWhite, false, 0};
}

}  // namespace

UiSize FunnyToolButtonSize(UiSize content, UiSize caption) {
  // A zero-width caption counts as none. Content 22 × 22 with a 40 × 13 caption gives max(22, 46)
  // × (22 + 13 + 4) = 46 × 39.
  if (caption.width <= 0) return content;
  return {std::max(content.width, caption.width + kCaptionExtraWidth),
          content.height + caption.height + kCaptionExtraHeight};
}

const UiImage& FunnyToolButtonIcon(const UiImage& first, const UiImage& second) {
  return second.Empty() ? first : second;
}

void FunnyToolButtonPaint(widget_kit::UiPainter& painter, const FunnyToolButtonFace& face) {
  const UiRect& r = face.rect;
  const FaceColors colors = ColorsFor(face);
  painter.FillRect(r, ToUiColor(colors.face));
  if (colors.outlined) Outline3D(painter, r, colors.outline, colors.outline);
  int iconBottom = r.bottom;
  if (!face.caption.empty()) {
    const int band = painter.MeasureText(face.caption, face.barFont).height + kCaptionExtraHeight;
    // The band cannot push iconBottom above r.top, so a button too short for its caption leaves
    // the icon no height but keeps it inside the rect.
    iconBottom = std::max(r.top, r.bottom - band);
    widget_kit::UiTextRun run;
    run.text = face.caption;
    run.box = {r.left, iconBottom, r.right, r.bottom};
    run.color = ToUiColor(colors.caption);
    run.font = face.barFont;
    run.align = widget_kit::UiTextAlign::kCentre;
    run.centreVertically = true;
    run.ellipsis = true;
    painter.Text(run);
  }
  if (face.icon == nullptr || face.icon->Empty()) return;
  const UiImage& icon = *face.icon;
  const int left = r.left + (r.Width() - icon.width) / 2;
  // The icon is centred between r.top and iconBottom; an icon taller than that space gets a
  // negative offset and reaches above r.top.
  const int top = r.top + (iconBottom - r.top - icon.height) / 2;
  painter.Image(icon, {left, top, left + icon.width, top + icon.height});
}

}  // namespace theme
