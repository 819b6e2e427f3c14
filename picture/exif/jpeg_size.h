// A JPEG's picture size and sample layout from its first start-of-frame segment, and its
// comment, read from the segments alone.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "picture/exif/exif_bytes.h"

namespace picture::exif {

struct JpegFrame {
  std::uint32_t precision = 0;  // bits per sample
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint32_t components = 0;
};

std::optional<JpegFrame> ReadJpegFrameFromMemory(Bytes jpeg);
std::optional<JpegFrame> ReadJpegFrame(std::istream& file);

// Width and height, 0 and 0 without a start-of-frame segment.
struct JpegImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const JpegImageSize&) const = default;
};
JpegImageSize GetJpegImageSizeFromMemory(Bytes jpeg);
JpegImageSize GetJpegImageSize(std::istream& file);

// "<width> x <height> pixels, <components> x <precision> bits color", or empty.
std::string FormatJpegSizeFromMemory(Bytes jpeg);
std::string FormatJpegSize(std::istream& file);

// The first comment segment's text (UTF-8), or empty.
std::wstring ReadJpegComment(std::istream& file);

}  // namespace picture::exif
