/*
 * Refuses empty pictures and those over the side or pixel limits; 64-bit arguments keep width x
 * height exact, so 65535 x 65535 compares as 4294836225.
 */
#include "imagekit/image_limits.h"

namespace imagekit {

bool CheckImageSize(std::uint64_t width, std::uint64_t height, std::string& error) {
  if (width == 0 || height == 0) {
    error = "image has no pixels";
    return false;
  }
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    error = "image too large: " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  return true;
}

}  // namespace imagekit
