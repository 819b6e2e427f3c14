// The rotation ("irot") and mirror ("imir") properties that a HEIF or AVIF file gives its
// primary picture, which a viewer applies to the decoded pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "imagekit/image.h"

namespace picture {

struct PictureTransform {
  enum class Kind { kRotate, kMirror };
  Kind kind = Kind::kRotate;
  // kRotate: quarter turns anticlockwise (1 to 3); kMirror: the axis, 0 top to bottom
  // (the rows' order reversed), 1 left to right.
  unsigned amount = 0;
};

// The transforms in the order the file associates them with its primary item, the order in
// which they apply, from the boxes inside its "meta" box; none where those do not parse.
std::vector<PictureTransform> PrimaryPictureTransforms(std::span<const std::uint8_t> metaBoxes);
std::vector<PictureTransform> ReadPrimaryPictureTransforms(const std::filesystem::path& path);

// Applies the transforms in order; false with the image's last error set when one fails.
bool ApplyPictureTransforms(const std::vector<PictureTransform>& transforms, CxImage& image);

}  // namespace picture
