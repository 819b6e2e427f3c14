// Checks and picture information shared by the JPEG decoders: the scan limit, the length a
// declared picture needs, its density and EXIF orientation.
#pragma once

#include <cstdint>
#include <string>

#include "imagekit/formats/jpeg/jpeg_error.h"

namespace imagekit {

// Stops a progressive file with an absurd number of scans; install with InstallScanLimit.
struct JpegScanLimit {
  jpeg_progress_mgr base;
};
void InstallScanLimit(jpeg_decompress_struct& decoder, JpegScanLimit& limit);

// After the header: false with a message for a refused size, or for a file of `bytes` too
// short to hold the declared picture (every 8 x 8 block of the first component takes at
// least one bit).
bool CheckJpegHeader(const jpeg_decompress_struct& decoder, std::uint64_t bytes, std::string& message);

std::uint16_t JpegDensityToDpi(unsigned unit, unsigned density);
// The orientation from the saved APP1 markers, 0 when none holds one.
int JpegExifOrientation(j_decompress_ptr decoder);

}  // namespace imagekit
