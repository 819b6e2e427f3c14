// The window's preview of one picture as it would be written: size, compression and
// watermarks, in the output format.
#pragma once

#include <filesystem>
#include <string>

#include "picture/batch/process_one_file.h"

namespace picture {

// Decodes the source in its loader's quick form, transforms it by the preview's rule, and
// writes it in the output format (a GIF on white when it becomes a JPEG; the target file
// size met for a JPEG) into `folder` as "Preview" with that format's extension. Returns the
// file, or an empty path with the reason in `error`.
std::filesystem::path WritePreviewPicture(const std::filesystem::path& source, const BatchPictureSettings& batch,
                                          const std::filesystem::path& folder, std::string& error);

}  // namespace picture
