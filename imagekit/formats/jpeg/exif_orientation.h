// Finds the orientation tag in the EXIF block of a JPEG APP1 segment.
#pragma once

#include "imagekit/byte_reader.h"

namespace imagekit {

// The orientation (1 to 8) from an APP1 payload that starts with "Exif\0\0", or 0 when the
// payload holds no valid orientation tag.
int ExifOrientationFromApp1(ByteSpan payload);

}  // namespace imagekit
