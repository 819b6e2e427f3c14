/*
 * Checks the two-byte "BM" signature, reads the pixel offset stored in the 14-byte file header,
 * and passes the DIB that follows to DecodeDib. The DIB's error is prefixed with the format name.
 */
#include "imagekit/formats/bmp/bmp.h"

#include "imagekit/cut_file.h"

namespace imagekit {

bool DecodeBmp(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  ByteReader reader(data);
  if (reader.U8() != 'B' || reader.U8() != 'M') {
    error = "BMP: not a BMP file";
    return false;
  }
  reader.Skip(8);
  const std::uint32_t pixelOffset = reader.U32Le();
  if (!reader.Ok() || pixelOffset >= data.size()) {
    error = TruncatedOrDamaged("BMP");
    return false;
  }
  DibLayout layout;
  layout.headerOffset = 14;
  layout.pixelOffset = pixelOffset;
  if (!DecodeDib(data, layout, image, error)) {
    error = "BMP: " + error;
    return false;
  }
  return true;
}

}  // namespace imagekit
