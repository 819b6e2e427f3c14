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

void SetPngReadLimits(png_structp png) {
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, 64u << 20);
}

}  // namespace imagekit
