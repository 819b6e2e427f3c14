// The EXIF tag lister: the directories of a JPEG's EXIF block as named, formatted rows for a
// two-column list, or as a text.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "picture/exif/exif_header.h"

namespace picture::exif {

// One listed entry: its name, the image of its directory (3 IFD0, 4 EXIF, 5 thumbnail,
// 6 maker note; 0 for the thumbnail's heading) and its value.
struct ExifRow {
  std::wstring name;
  int image = 0;
  std::wstring value;
};

// The offsets a directory points to, by ExifOffsetSlot.
using ExifOffsets = std::array<std::uint32_t, 6>;

// The process-wide switch that lists tags the table lacks, named " **unknow <tag in hex> "
// and formatted plainly by type; off unless set.
void SetListUnknownExifTags(bool list);

// Lists the directory at offset (0: the first) into rows, or into the returned text when rows
// is null; fills offsets when given. A damaged directory ends with "***wrong data***\n".
std::wstring ListIfd(const ExifTiff& exif, std::vector<ExifRow>* rows, ExifOffsets* offsets,
                     std::uint32_t directory, int image);

// IFD0, the EXIF directory and the thumbnail's directory with the thumbnail's size.
std::wstring ListExifBlock(Bytes app1, std::vector<ExifRow>* rows);
// The same for the first APP1 segment of a JPEG file; empty without one.
std::wstring ListExif(std::istream& file, std::vector<ExifRow>* rows);

}  // namespace picture::exif
