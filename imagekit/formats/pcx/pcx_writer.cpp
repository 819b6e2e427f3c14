/*
 * Writes the first frame as a PCX file: a 128-byte header, then every row run-length packed plane
 * by plane, then a 256-colour palette for 8-bit pictures. A 24-bit picture becomes three 8-bit
 * planes and a 4-bit picture becomes four 1-bit planes. Any other depth is copied as a single
 * plane of that many bits. Each plane line is padded to an even byte count and cleared before
 * filling, so the padding is always zero.
 */
#include <algorithm>

#include "imagekit/byte_writer.h"
#include "imagekit/formats/pcx/pcx.h"

namespace imagekit {
namespace {

// Run-length packs one plane line: runs of up to 63, and single bytes of 0xC0 and above as runs.
void PackLine(const std::uint8_t* line, std::size_t length, ByteWriter& writer) {
  std::size_t i = 0;
  while (i < length) {
    std::size_t run = 1;
    while (i + run < length && run < 63 && line[i + run] == line[i]) ++run;
    // A byte of 0xC0 or above written alone would be taken for a count byte, so it goes out as a
    // run of one: 0xC1 followed by the byte.
    if (run > 1 || (line[i] & 0xC0) == 0xC0) writer.U8(0xC0 | static_cast<unsigned>(run));
    writer.U8(line[i]);
    i += run;
  }
}

}  // namespace

bool EncodePcx(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string&) {
  const CxImage& image = *frames[0];
  const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
  const unsigned bpp = image.GetBpp();
  const unsigned planes = bpp == 24 ? 3 : bpp == 4 ? 4 : 1;
  const unsigned bitsPerPixel = bpp == 24 ? 8 : bpp == 4 ? 1 : bpp;
  // Rounded up to whole bytes, then to an even count. Width 5 at 8 bits gives 5, then 6; width 10
  // at 1 bit gives 2.
  std::size_t bytesPerLine = static_cast<std::size_t>((std::uint64_t{width} * bitsPerPixel + 7) / 8);
  bytesPerLine += bytesPerLine & 1;
  ByteWriter writer(out);
  writer.U8(0x0A), writer.U8(5), writer.U8(1), writer.U8(bitsPerPixel);
  writer.U16Le(0), writer.U16Le(0), writer.U16Le(width - 1), writer.U16Le(height - 1);
  writer.U16Le(image.GetXDPI()), writer.U16Le(image.GetYDPI());
  for (std::size_t i = 0; i < 16; ++i) {
    // The 16-colour header palette is filled only for pictures of 4 bits or fewer. Other pictures
    // get zeros there, and 8-bit pictures carry their palette after the image data.
    const RgbQuad colour = (bpp <= 4 && i < image.GetPalette().size()) ? image.GetPalette()[i] : RgbQuad{};
    writer.U8(colour.r), writer.U8(colour.g), writer.U8(colour.b);
  }
  writer.U8(0), writer.U8(planes);
  writer.U16Le(static_cast<unsigned>(bytesPerLine));
  // The palette-type field is 2 for grey pictures and 1 for all others.
  writer.U16Le(image.IsGrayScale() ? 2 : 1);
  writer.Zeros(128 - writer.Size());
  std::vector<std::uint8_t> line(bytesPerLine * planes);
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(line.begin(), line.end(), 0);
    if (bpp == 24) {
      image.GetRgbRow(y, rgb.data());
      for (std::uint32_t x = 0; x < width; ++x)
        for (unsigned p = 0; p < 3; ++p) line[p * bytesPerLine + x] = rgb[3 * std::size_t{x} + p];
    } else if (bpp == 4) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t index = image.GetPixelIndex(x, y);
        for (unsigned p = 0; p < 4; ++p)
          if ((index >> p) & 1) line[p * bytesPerLine + (x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      }
    } else {
      std::copy_n(image.GetRow(y), image.GetRowBytes(), line.begin());
    }
    for (unsigned p = 0; p < planes; ++p) PackLine(line.data() + p * bytesPerLine, bytesPerLine, writer);
  }
  if (bpp == 8) {
    // The byte 12 marks the start of the trailing palette after the packed rows.
    writer.U8(12);
    for (const RgbQuad& colour : image.GetPalette()) writer.U8(colour.r), writer.U8(colour.g), writer.U8(colour.b);
  }
  return true;
}

}  // namespace imagekit
