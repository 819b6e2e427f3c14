// libFuzzer target for the JPEG marker readers: segments, frame sizes and the comment, found
// in memory and read from a file, which must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "picture/exif/jpeg_segments.h"
#include "picture/exif/jpeg_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picture::exif;
  const Bytes input(data, size);
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  const auto inMemory = FindJpegSegment(input, kStartOfFrameMarkers);
  const auto read = ReadJpegSegmentBySet(file, kStartOfFrameMarkers);
  if (inMemory.has_value() != read.has_value()) std::abort();
  if (GetJpegImageSizeFromMemory(input) != GetJpegImageSize(file)) std::abort();
  if (FormatJpegSizeFromMemory(input) != FormatJpegSize(file)) std::abort();
  ReadJpegSegment(file, 0xE1);
  ReadJpegComment(file);
  FindJpegSegment(input, kApp1Markers);
  return 0;
}
