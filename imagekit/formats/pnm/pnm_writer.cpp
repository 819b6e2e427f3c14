/*
 * Writes the first frame as a binary PNM, with a text header of magic, width and height. A 1-bit
 * black-and-white picture becomes P4, a grey one P5 and any other P6. BlackAndWhiteOrder decides
 * whether 1-bit rows can be copied as they are, must be inverted, or go through the RGB path.
 */
#include <string>

#include "imagekit/byte_writer.h"
#include "imagekit/formats/pnm/pnm.h"

namespace imagekit {
namespace {

// 0 for a 1-bit picture whose index 1 is black and 0 white, 1 for the inverse, -1 otherwise.
int BlackAndWhiteOrder(const CxImage& image) {
  // Transparency, or any palette other than these two opaque colours, rules out P4, which holds
  // only black and white.
  if (image.GetBpp() != 1 || image.HasTransparency()) return -1;
  const RgbQuad black{0, 0, 0, 255}, white{255, 255, 255, 255};
  const auto& palette = image.GetPalette();
  if (palette[0] == white && palette[1] == black) return 0;
  if (palette[0] == black && palette[1] == white) return 1;
  return -1;
}

}  // namespace

bool EncodePnm(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string&) {
  const CxImage& image = *frames[0];
  const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
  ByteWriter writer(out);
  const int bitOrder = BlackAndWhiteOrder(image);
  const bool gray = image.IsGrayScale();
  const char* magic = bitOrder >= 0 ? "P4" : gray ? "P5" : "P6";
  writer.Text(std::string(magic) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n");
  // P4 has no maximum-value line; P5 and P6 give 255, one byte per sample.
  if (bitOrder < 0) writer.Text("255\n");
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = image.GetRow(y);
    if (bitOrder == 0 || gray) {
      writer.Bytes({row, image.GetRowBytes()});
    } else if (bitOrder == 1) {
      // Here index 1 is white, but P4 stores 1 for black, so every byte is flipped.
      for (std::size_t i = 0; i < image.GetRowBytes(); ++i) writer.U8(static_cast<std::uint8_t>(~row[i]));
      // Bits past the last pixel of a row stay 0 in the file.
      if (width % 8 != 0) out.back() &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    } else {
      image.GetRgbRow(y, rgb.data());
      writer.Bytes(rgb);
    }
  }
  return true;
}

}  // namespace imagekit
