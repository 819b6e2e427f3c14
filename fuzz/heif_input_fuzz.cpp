// libFuzzer target for the HEIF helper's reading side: the primary picture, then its thumbnail.
#include <libheif/heif.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/heif/heif_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
  (void)initialised;
  for (const bool thumbnail : {false, true}) {
    CxImage image;
    std::string error;
    heiftool::DecodeHeifPicture({data, size}, thumbnail, image, error);
  }
  return 0;
}
