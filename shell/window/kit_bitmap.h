// A picture of the imaging kit as a toolkit bitmap.
#pragma once

#include <wx/bitmap.h>

#include "imagekit/image.h"

// The picture's colours (and opacity, when it has any); an invalid bitmap for an empty picture.
wxBitmap BitmapFromKitImage(const CxImage& picture);
