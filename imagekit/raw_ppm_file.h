// Writes LibRaw's in-memory bitmap as a binary PNM file (P5 for one colour, P6 for three).
#pragma once

#include <libraw/libraw.h>

#include <filesystem>

namespace imagekit {

// Writes nothing for a null image, a JPEG image or an unwritable file; samples of 16 bits are
// written most significant byte first.
void WritePpmFile(const libraw_processed_image_t* image, const std::filesystem::path& file);

}  // namespace imagekit
