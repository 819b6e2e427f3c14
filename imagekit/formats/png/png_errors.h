// libpng error callbacks shared by the PNG reader and writer, and the readers' limits.
#pragma once

#include <png.h>

#include <string>

namespace imagekit {

// The error pointer is a std::string that receives the message; then control jumps back to
// the setjmp of the codec.
[[noreturn]] void KeepPngError(png_structp png, png_const_charp text);
void IgnorePngWarning(png_structp png, png_const_charp text);

// Where the reader's bytes end, its callback stops libpng with this message.
inline constexpr char kPngDataEnded[] = "file is truncated";
// The reader's error for what stopped it: a file that ends early or that libpng finds
// damaged (a CRC, the compressed data, a chunk) is refused as truncated or damaged, with
// libpng's words after it.
std::string PngReadError(const std::string& message);

// Before png_read_info: the picture's size is left to the kit's own check (with its own
// message); a chunk other than the picture data may take at most 64 MiB, and ancillary chunks
// other than pHYs and tRNS are skipped unread.
void SetPngReadLimits(png_structp png);

}  // namespace imagekit
