/*
 * Writes the first frame only as a bottom-up BMP. Palettes of 8 bits or fewer are written as
 * stored. Deeper pictures are converted row by row from RGB to BGR. An alpha plane switches the
 * output to 32-bit bit fields with the larger 108-byte header.
 */
#include "imagekit/byte_writer.h"
#include <algorithm>

#include "imagekit/formats/bmp/bmp.h"

namespace imagekit {

bool EncodeBmp(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string&) {
  const CxImage& image = *frames[0];
  const bool withAlpha = image.AlphaIsValid();
  const unsigned bpp = withAlpha ? 32 : image.GetBpp();
  const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
  // Rows are padded to a multiple of four bytes. For example, width 10 at 24 bits gives (240 + 31)
  // / 32 × 4 = 32 bytes.
  const std::size_t stride = ((std::size_t{width} * bpp + 31) / 32) * 4;
  const std::uint32_t headerSize = withAlpha ? 108 : 40;
  // Four bytes per palette entry for 2^bpp entries, so 8 bits gives 4 << 8 = 1024 bytes.
  const std::uint32_t paletteBytes = bpp <= 8 ? (4u << bpp) : 0;
  const std::uint32_t pixelOffset = 14 + headerSize + paletteBytes;
  const std::uint64_t fileSize = pixelOffset + std::uint64_t{stride} * height;

  ByteWriter writer(out);
  writer.Text("BM");
  // The file-size field holds only 32 bits, so a larger file records 0 there.
  writer.U32Le(fileSize > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(fileSize));
  writer.U32Le(0);
  writer.U32Le(pixelOffset);
  writer.U32Le(headerSize);
  writer.U32Le(width);
  writer.U32Le(height);
  writer.U16Le(1);
  writer.U16Le(bpp);
  // Compression 3 means the four masks that follow tell a reader where each channel lies in the
  // 32-bit pixel.
  writer.U32Le(withAlpha ? 3 : 0);
  writer.U32Le(0);
  writer.U32Le(PixelsPerMetreFromDpi(image.GetXDPI()));
  writer.U32Le(PixelsPerMetreFromDpi(image.GetYDPI()));
  writer.U32Le(0);
  writer.U32Le(0);
  if (withAlpha) {
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) writer.U32Le(mask);
    writer.Text("BGRs");
    writer.Zeros(108 - 60);
  }
  for (const RgbQuad& colour : image.GetPalette()) {
    writer.U8(colour.b), writer.U8(colour.g), writer.U8(colour.r), writer.U8(0);
  }
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  std::vector<std::uint8_t> row(stride, 0);
  for (std::uint32_t line = 0; line < height; ++line) {
    // BMP rows run bottom-up, so the first written line is the picture's last row.
    const std::uint32_t y = height - 1 - line;
    if (bpp <= 8) {
      // The row buffer starts zeroed and paletted rows write only their own bytes, so the padding
      // stays zero.
      std::copy_n(image.GetRow(y), image.GetRowBytes(), row.begin());
    } else {
      image.GetRgbRow(y, rgb.data());
      const unsigned step = bpp / 8;
      for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* p = row.data() + std::size_t{x} * step;
        // Swaps RGB into the BGR order BMP stores. With alpha, the fourth byte is taken from the
        // alpha plane.
        p[0] = rgb[3 * x + 2], p[1] = rgb[3 * x + 1], p[2] = rgb[3 * x];
        if (withAlpha) p[3] = image.GetAlphaRow(y)[x];
      }
    }
    writer.Bytes(row);
  }
  return true;
}

}  // namespace imagekit
