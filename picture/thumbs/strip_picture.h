// The thumbnail strip's picture of one cell, made on its loader thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "imagekit/image.h"
#include "picture/thumbs/strip_layout.h"
#include "picture/thumbs/thumbnail_job.h"

namespace thumbs {

struct StripPicture {
  int item = 0;  // the cell's id
  int generation = 0;
  bool decoded = false;
  // The file's picture size and depth (0 when it could not be decoded).
  std::uint32_t width = 0, height = 0;
  unsigned bitsPerPixel = 0;
  // The cell's picture box for it, and the picture shrunk into that box.
  StripBox box;
  CxImage picture;
};

// Decodes the job's file (a JPEG at the smallest scale that still fills the box, the formats
// of the program's own loaders in their quick forms), fits the box to its shape and resamples
// it into the box. A file that cannot be decoded, or a decode that `stop` ended, gives a
// picture with `decoded` false.
std::unique_ptr<StripPicture> MakeStripPicture(const ThumbJob& job, StripBox emptyBox,
                                               const std::atomic<bool>* stop = nullptr);

}  // namespace thumbs
