// libFuzzer target for the icon loader: the choice of entry, its decoding and the scaling.
#include <cstddef>
#include <cstdint>

#include "picture/load_icon_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CxImage image;
  DecodeIconPicture({data, size}, image);
  return 0;
}
