/*
 * Appends printf-style output to a string: a first vsnprintf on a null buffer measures the text,
 * and a second writes it into space grown past the end.
 */
#include "picture/exif/append_format.h"

#include <cstdarg>
#include <cstdio>

namespace picture::exif {

void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    const std::size_t at = out.size();
    // The extra byte holds the zero that vsnprintf always writes; the following resize drops it
    // again.
    out.resize(at + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(length) + 1, format, args);
    out.resize(at + static_cast<std::size_t>(length));
  }
  va_end(args);
}

}  // namespace picture::exif
