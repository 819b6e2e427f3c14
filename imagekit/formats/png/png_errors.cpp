#include "imagekit/formats/png/png_errors.h"

#include <string>

namespace imagekit {

void KeepPngError(png_structp png, png_const_charp text) {
  auto* message = static_cast<std::string*>(png_get_error_ptr(png));
  // Assigning may throw; a message that cannot be kept is not worth leaving through C frames.
  try {
    *message = text;
  } catch (...) {
  }
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

}  // namespace imagekit
