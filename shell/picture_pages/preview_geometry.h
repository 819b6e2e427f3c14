// Where the preview control draws: the drawing rectangle and factors of a picture taken
// over, and the target rectangle of the picture drawn into it.
#pragma once

#include <cstdint>

#include "imagekit/image.h"
#include "services/app_settings.h"

namespace picture_pages {

// The client rectangle shrunk by 1 pixel on every side, and the factors from the picture's
// size to it (1.0 for a side of 0), independent of each other.
struct PreviewFit {
  int width = 0;
  int height = 0;
  double scaleX = 1.0;
  double scaleY = 1.0;
};
PreviewFit FitPreview(int clientWidth, int clientHeight, std::uint32_t pictureWidth, std::uint32_t pictureHeight);

// A rectangle inside the drawing rectangle, whose top-left corner is (0, 0).
struct PreviewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};
// A picture smaller than the rectangle in both sides keeps its size, centred; otherwise it
// fills the rectangle's width or height, whichever fits, keeping its aspect ratio, centred
// in the other direction.
PreviewRect PreviewTarget(int width, int height, std::uint32_t pictureWidth, std::uint32_t pictureHeight);

// White, or the canvas colour when the settings put pictures on a canvas.
RgbQuad PreviewBackground(const BatchSettings& settings);

}  // namespace picture_pages
