// A picture of the imaging kit as a toolkit image, for drawing.
#pragma once

#include <wx/image.h>

#include "imagekit/image.h"

// RGB with an alpha channel when some pixel can be less than opaque; an invalid image for an
// empty picture.
wxImage ToWxImage(const CxImage& picture);

// The picture scaled to width x height with smoothing; an invalid image for an empty picture
// or a side below 1.
wxImage ScaledWxImage(const CxImage& picture, int width, int height);
