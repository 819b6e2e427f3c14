/*
 * Computes the preview dialog's outer rectangle on the screen and its canvas rectangle inside the
 * client area, both as PreviewRect values.
 */
#include "shell/picture_pages/preview_dialog_geometry.h"

#include <algorithm>

namespace picture_pages {

PreviewRect PlacePreviewWindow(std::uint32_t pictureWidth, std::uint32_t pictureHeight, int screenWidth,
                               int screenHeight) {
  const auto side = [](std::uint32_t size) {
    return static_cast<int>(std::max<std::uint32_t>(size, static_cast<std::uint32_t>(kPreviewMinSide)));
  };
  const int w = side(pictureWidth);
  const int h = side(pictureHeight);
  // Both sides must be strictly smaller than the screen. With the 50-pixel floor, a 10x400 picture
  // on a 1920x1080 screen opens 50x400 at (935, 340).
  if (w < screenWidth && h < screenHeight) return {(screenWidth - w) / 2, (screenHeight - h) / 2, w, h};
  return {0, 0, screenWidth, screenHeight};
}

PreviewRect FitPreviewCanvas(std::uint32_t pictureWidth, std::uint32_t pictureHeight, int clientWidth,
                             int clientHeight) {
  // A zero-sized client or picture yields an all-zero rectangle, which hides the canvas and avoids
  // dividing by zero.
  if (pictureWidth == 0 || pictureHeight == 0 || clientWidth <= 0 || clientHeight <= 0) return {};
  const float ratio = static_cast<float>(pictureHeight) / static_cast<float>(pictureWidth);
  // Compares height-to-width ratios. A 400x300 picture (0.75) in a 600x600 client (1.0) is the
  // wider, so it takes width 600 and height 450, at y 75.
  if (ratio > static_cast<float>(clientHeight) / static_cast<float>(clientWidth)) {
    const int width = static_cast<int>(static_cast<float>(clientHeight) / ratio);
    return {(clientWidth - width) / 2, 0, width, clientHeight};
  }
  const int height = static_cast<int>(static_cast<float>(clientWidth) * ratio);
  return {0, (clientHeight - height) / 2, clientWidth, height};
}

}  // namespace picture_pages
