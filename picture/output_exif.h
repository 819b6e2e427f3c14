// The source's EXIF block carried into an output JPEG, its orientation true of the pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "imagekit/image.h"
#include "services/app_settings.h"

namespace picture {

// Whether the decoded pixels stand upright, so that the EXIF orientation no longer applies:
// the kit's JPEG decoder keeps the stored pixels and their orientation for the effects to
// turn (with auto-rotate), while the program's own loaders (HEIF, camera RAW) hand out pixels
// already turned. `sourceCode` is the format the source's name stands for.
bool PixelsUpright(ImageFormat sourceCode, const CxImage& decoded, const BatchSettings& settings);

// Bytes that CarryExifOver adds to a JPEG for the block (its APP1 segment; the patch changes
// values in place); 0 when it would write none.
std::uint64_t ExifSegmentSize(const std::vector<std::uint8_t>& exif);

// Gives up a block the output cannot carry within its size. Pixels stored turned keep their
// orientation: in a block holding only it, or, when that too is given up, by being turned
// upright (pixelsUpright then becomes true); true when they were turned.
bool GiveUpExifBlock(CxImage& image, std::vector<std::uint8_t>& exif, bool& pixelsUpright);

// Writes the block into the output JPEG, at the settings' horizontal resolution (72 when 0),
// with Orientation 1 when the pixels are upright; false for an empty block or a failed
// rewrite, which leaves the output as it was saved.
bool CarryExifOver(std::vector<std::uint8_t> exif, const std::filesystem::path& output, bool pixelsUpright,
                   const BatchSettings& settings);

}  // namespace picture
