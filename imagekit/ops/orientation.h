// Quarter turns, half turn, flip and mirror of a picture at any depth, alpha plane included.
#pragma once

#include "imagekit/image.h"

namespace imagekit {

// A quarter turn clockwise (the top row becomes the right column); X and Y resolution swap.
bool RotateRight(CxImage& image);
// A quarter turn anticlockwise (the top row becomes the left column).
bool RotateLeft(CxImage& image);
bool Rotate180(CxImage& image);
// Top to bottom.
bool Flip(CxImage& image);
// Left to right.
bool Mirror(CxImage& image);

}  // namespace imagekit
