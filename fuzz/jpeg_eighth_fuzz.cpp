// libFuzzer target for decoding a JPEG at one eighth: the decoder that reads only the DC
// coefficients, and the kit's scaled decode that falls back to libjpeg when it declines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imagekit/formats/jpeg/jpeg_baseline_header.h"
#include "imagekit/formats/jpeg/jpeg_eighth_decoder.h"
#include "imagekit/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const imagekit::ByteSpan bytes(data, size);
  CxImage eighth;
  if (imagekit::DecodeJpegAtEighth(bytes, eighth)) {
    imagekit::BaselineJpegHeader header;
    if (!imagekit::ReadBaselineJpegHeader(bytes, header) || eighth.GetWidth() != (header.width + 7) / 8 ||
        eighth.GetHeight() != (header.height + 7) / 8) {
      std::abort();
    }
  }
  CxImage scaled;
  scaled.SetJpegScale(8);
  scaled.Decode(bytes, imagekit::kFormatJpeg);
  return 0;
}
