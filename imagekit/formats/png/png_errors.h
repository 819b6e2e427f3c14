// libpng error callbacks shared by the PNG reader and writer.
#pragma once

#include <png.h>

namespace imagekit {

// The error pointer is a std::string that receives the message; then control jumps back to
// the setjmp of the codec.
[[noreturn]] void KeepPngError(png_structp png, png_const_charp text);
void IgnorePngWarning(png_structp png, png_const_charp text);

}  // namespace imagekit
