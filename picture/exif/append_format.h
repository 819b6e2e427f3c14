// printf-style appending to a byte string, for the EXIF texts.
#pragma once

#include <string>

namespace picture::exif {

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace picture::exif
