// Where the picture preview dialog opens and where its canvas lies.
#pragma once

#include <cstdint>

#include "shell/picture_pages/preview_geometry.h"

namespace picture_pages {

// Smallest side of the preview window.
inline constexpr int kPreviewMinSide = 50;

// The window's outer rectangle: the picture's size (at least 50 a side) centred on the
// screen when it fits inside it, else the whole screen.
PreviewRect PlacePreviewWindow(std::uint32_t pictureWidth, std::uint32_t pictureHeight, int screenWidth,
                               int screenHeight);

// The canvas in the client area: the picture's aspect ratio, as high as the client and
// centred across at the top when the picture is the taller, else as wide and centred
// vertically at the left edge; empty for a picture without width or height.
PreviewRect FitPreviewCanvas(std::uint32_t pictureWidth, std::uint32_t pictureHeight, int clientWidth,
                             int clientHeight);

}  // namespace picture_pages
