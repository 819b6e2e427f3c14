// Makes a source's EXIF block true of the output: its resolution, and its orientation when
// the output's pixels were turned upright.
#pragma once

#include <cstdint>
#include <vector>

namespace picture::exif {

// In IFD0: XResolution and YResolution become dpi/1 and ResolutionUnit inch; Orientation
// becomes 1 when pixelsTurned. A block that does not parse is left as it is.
void PatchExifForOutput(std::vector<std::uint8_t>& exif, std::uint32_t dpi, bool pixelsTurned);

// The Orientation of IFD0 (1 to 8), or 0 when the block has none or does not parse.
int ExifOrientation(const std::vector<std::uint8_t>& exif);

// The smallest block that carries an orientation: "Exif" 0 0 and little-endian TIFF data
// whose IFD0 holds Orientation alone (32 bytes).
std::vector<std::uint8_t> OrientationOnlyExif(int orientation);

}  // namespace picture::exif
