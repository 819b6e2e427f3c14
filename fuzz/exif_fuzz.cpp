// libFuzzer target for the EXIF readers and writers: the block of a JPEG, the JPEG rebuilt
// with it, its patch and orientation, and the Exif item of a HEIF file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/exif/exif_patch.h"
#include "picture/exif/heif_exif.h"
#include "picture/exif/jpeg_exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace picture::exif;
  const Bytes input(data, size);
  std::vector<std::uint8_t> exif;
  if (ExtractJpegExif(input, exif)) {
    PatchExifForOutput(exif, 300, true);
    ExifOrientation(exif);
    JpegWithExif(input, exif);
  }
  // The input as a block of its own, and as a HEIF file.
  std::vector<std::uint8_t> block{'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), data, data + size);
  PatchExifForOutput(block, 72, false);
  ExifOrientation(block);
  RandomAccessBytes file;
  file.size = size;
  file.read = [input](std::uint64_t offset, std::size_t count, std::uint8_t* out) {
    if (offset > input.size() || count > input.size() - offset) return false;
    std::memcpy(out, input.data() + offset, count);
    return true;
  };
  ExtractHeifExif(file, exif);
  return 0;
}
