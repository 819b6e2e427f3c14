/*
 * Writes the first frame as an uncompressed, top-down TGA. A picture with alpha becomes 32-bit
 * true colour. A grey picture becomes 8-bit grey, any other picture of 8 bits or fewer becomes
 * colour-mapped with 24-bit entries, and the rest become 24-bit true colour.
 */
#include "imagekit/byte_writer.h"
#include "imagekit/formats/tga/tga.h"

namespace imagekit {

bool EncodeTga(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string&) {
  const CxImage& image = *frames[0];
  const bool alpha = image.AlphaIsValid();
  const bool grey = !alpha && image.IsGrayScale();
  const bool mapped = !alpha && !grey && image.GetBpp() <= 8;
  const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
  const unsigned pixelBits = mapped || grey ? 8 : alpha ? 32 : 24;
  ByteWriter writer(out);
  // Header order: ID length, map type, image type, map start, map length and entry bits, x and y
  // origin, size, pixel bits, descriptor.
  writer.U8(0);
  writer.U8(mapped ? 1 : 0);
  writer.U8(mapped ? 1 : grey ? 3 : 2);
  writer.U16Le(0);
  writer.U16Le(mapped ? static_cast<unsigned>(image.GetPalette().size()) : 0);
  writer.U8(mapped ? 24 : 0);
  writer.U16Le(0), writer.U16Le(0);
  writer.U16Le(width), writer.U16Le(height);
  writer.U8(pixelBits);
  // Bit 5 marks the top row first; 8 in the low bits declares eight alpha bits.
  writer.U8(0x20 | (alpha ? 8 : 0));  // top row first
  if (mapped) {
    for (const RgbQuad& colour : image.GetPalette()) writer.U8(colour.b), writer.U8(colour.g), writer.U8(colour.r);
  }
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    if (mapped || grey) {
      // Grey and mapped pixels are both written as their palette index.
      for (std::uint32_t x = 0; x < width; ++x) writer.U8(image.GetPixelIndex(x, y));
      continue;
    }
    image.GetRgbRow(y, rgb.data());
    for (std::uint32_t x = 0; x < width; ++x) {
      // Samples go out blue, green, red, then alpha when present.
      writer.U8(rgb[3 * x + 2]), writer.U8(rgb[3 * x + 1]), writer.U8(rgb[3 * x]);
      if (alpha) writer.U8(image.GetAlphaRow(y)[x]);
    }
  }
  return true;
}

}  // namespace imagekit
