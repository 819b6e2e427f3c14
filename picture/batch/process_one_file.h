// The conversion of one picture of the batch: decode, transform, write in the output's format
// with the source's EXIF block and file times.
#pragma once

#include <filesystem>
#include <string>

#include "picture/size_rules.h"
#include "services/app_settings.h"

namespace picture {

// What the batch applies to every picture, fixed when the batch starts.
struct BatchPictureSettings {
  BatchSettings settings;
  ResizeFlags resize;
  std::wstring formatText;  // the output-format list's text
};

// Converts `source` into `destination`, in the format the destination's name stands for (else
// OutputImageType). Three ways: TIFF to TIFF and GIF to GIF keep every page; JPEG to JPEG
// without auto-rotate; everything else through the loader of its format. A JPEG output takes
// the source's EXIF block; the output takes the source's file times. The output is written
// whole or not at all; false with the reason in `error` when nothing was written.
bool ProcessOneFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                    const BatchPictureSettings& batch, std::string& error);

}  // namespace picture
