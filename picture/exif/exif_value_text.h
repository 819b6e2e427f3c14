// The text of one EXIF entry's value as the tag lister shows it: value names, units, and the
// aperture, exposure, shutter-speed, focal-length and maker-note forms.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "picture/exif/exif_tag_table.h"
#include "picture/exif/tiff_directory.h"

namespace picture::exif {

// The listing of a maker note's directory at the given offset of the TIFF data.
using MakerNoteLister = std::function<std::string(std::uint64_t directory)>;

// The value text of an entry whose value lies inside the TIFF data (trailing blanks kept).
std::string ExifValueText(Bytes tiff, bool bigEndian, const IfdEntry& entry, const ExifTag& tag,
                          const MakerNoteLister& listMakerNote);

// x rounded to that many significant digits.
double RoundToSignificant(double x, int digits);

}  // namespace picture::exif
