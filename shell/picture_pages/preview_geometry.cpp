/*
 * Geometry for the preview control: the inner drawing area with its scale factors per axis, where
 * a picture lands inside a rectangle, and the background colour taken from the batch settings.
 */
#include "shell/picture_pages/preview_geometry.h"

#include <algorithm>

#include "picture/image_effects.h"

namespace picture_pages {

PreviewFit FitPreview(int clientWidth, int clientHeight, std::uint32_t pictureWidth, std::uint32_t pictureHeight) {
  PreviewFit fit;
  // Removes a 1-pixel border on each side, clamped at 0 for tiny clients. A picture side of 0
  // leaves its factor at 1.0 instead of dividing by zero.
  fit.width = std::max(0, clientWidth - 2);
  fit.height = std::max(0, clientHeight - 2);
  if (pictureWidth != 0) fit.scaleX = static_cast<double>(fit.width) / pictureWidth;
  if (pictureHeight != 0) fit.scaleY = static_cast<double>(fit.height) / pictureHeight;
  return fit;
}

PreviewRect PreviewTarget(int width, int height, std::uint32_t pictureWidth, std::uint32_t pictureHeight) {
  if (width <= 0 || height <= 0 || pictureWidth == 0 || pictureHeight == 0) return {};
  // 64-bit sides keep the products h * cw and w * ch from overflowing when sides are large.
  const auto w = static_cast<std::uint64_t>(pictureWidth);
  const auto h = static_cast<std::uint64_t>(pictureHeight);
  const auto cw = static_cast<std::uint64_t>(width);
  const auto ch = static_cast<std::uint64_t>(height);
  if (w < cw && h < ch) {
    return {static_cast<int>((cw - w) / 2), static_cast<int>((ch - h) / 2), static_cast<int>(w), static_cast<int>(h)};
  }
  const float fx = static_cast<float>(width) / static_cast<float>(pictureWidth);
  const float fy = static_cast<float>(height) / static_cast<float>(pictureHeight);
  // For an 800x400 picture in 300x300, fx is 0.375 and fy is 0.75. So the width is filled and the
  // height becomes 400*300/800 = 150, centred at y 75. The result is clamped to the rectangle's
  // side.
  if (fy >= fx) {
    const std::uint64_t fitted = std::min(ch, h * cw / w);
    return {0, static_cast<int>((ch - fitted) / 2), width, static_cast<int>(fitted)};
  }
  const std::uint64_t fitted = std::min(cw, w * ch / h);
  return {static_cast<int>((cw - fitted) / 2), 0, static_cast<int>(fitted), height};
}

RgbQuad PreviewBackground(const BatchSettings& settings) {
  // A non-zero useCanvas selects the canvas colour, converted from its 0x00BBGGRR form.
  if (settings.useCanvas != 0) return RgbFromColorRef(settings.canvasColor);
  return {255, 255, 255, 255};
}

}  // namespace picture_pages
