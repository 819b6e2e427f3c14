// Loads a picture by its format code through the loader that the code selects.
#pragma once

#include <atomic>
#include <filesystem>

#include "imagekit/image.h"
#include "imagekit/ops/shrink_on_load.h"

namespace picture {

// The program's own loaders for HEIF, WebP, PSD, AVIF, icons and camera RAW files, the kit
// for the rest. `quick` asks the own loaders for their quick form: a HEIF's own thumbnail, a
// WebP 200 pixels wide, a camera file's preview. False with the image emptied and its last
// error set when no picture came out. Setting *cancel stops an outside converter.
bool LoadPictureFile(const std::filesystem::path& path, ImageFormat code, CxImage& image, bool quick,
                     const std::atomic<bool>* cancel = nullptr);

// A WebP about to shrink, decoded straight at targetFor(its size) by the decoder's own
// scaler, so that it is never held at full size; `fullSize` gets its size before. False, and
// the picture unchanged, when the target does not shrink both sides or the decode fails: the
// caller then loads it whole.
bool LoadWebpShrunk(const std::filesystem::path& path, const imagekit::TargetSizeFor& targetFor, CxImage& image,
                    imagekit::PictureSize& fullSize);

// Whether the kit cannot read the format and the program's own loader must.
bool NeedsOwnLoader(ImageFormat code);

}  // namespace picture
