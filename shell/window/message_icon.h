// The icon of a message row that has no picture of its own: a closed envelope.
#pragma once

#include <wx/bitmap.h>

// An envelope filling a square of side pixels on a transparent ground.
wxBitmap DrawMessageIcon(int side);
