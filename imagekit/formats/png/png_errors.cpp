#include "imagekit/formats/png/png_errors.h"

#include <string>

#include "imagekit/cut_file.h"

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

std::string PngReadError(const std::string& message) {
  if (message.empty()) return "PNG: cannot read the file";
  if (message == kPngDataEnded) return TruncatedOrDamaged("PNG");
  // libpng's and zlib's words for damaged chunks and compressed data.
  if (MentionsAny(message, {"CRC error", "image data", "invalid", "incorrect", "bad adaptive filter", "missing",
                            "out of range"})) {
    return TruncatedOrDamaged("PNG", message);
  }
  return "PNG: " + message;
}

void SetPngReadLimits(png_structp png) {
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, 64u << 20);
  // Of the ancillary chunks only pHYs and tRNS are read; libpng skips the others unread. It
  // would make and clear a buffer of a text or profile chunk's declared size (up to 2 GB:
  // past the limit above it only warns) before finding that the file does not hold it.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  static constexpr png_byte kPhysicalSize[] = "pHYs";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kPhysicalSize, 1);
}

}  // namespace imagekit
