// Reads the primary picture of a HEIF file (or its own thumbnail) into an image of the kit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imagekit/image.h"

namespace heiftool {

// Decodes the file's primary picture, with its rotation and mirroring applied, as 24-bit RGB
// (with an alpha plane when it has one). With `thumbnail`, the primary picture's first
// thumbnail when it has one. False with a message in `error` on damaged or oversized input,
// and with `opaqueOnly` for a picture with an alpha plane, before it is decoded.
bool DecodeHeifPicture(std::span<const std::uint8_t> bytes, bool thumbnail, CxImage& image, std::string& error,
                       bool opaqueOnly = false);

}  // namespace heiftool
