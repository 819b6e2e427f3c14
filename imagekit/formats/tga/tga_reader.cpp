/*
 * Decodes TGA colour-mapped, true-colour and grey images, plain or run-length encoded. The header
 * is read and validated, and the file is checked to hold enough bytes. The image is then created
 * at 8 or 24 bits with optional alpha, and any colour map becomes its palette. ReadPixels unpacks
 * all pixels in file order into one buffer. The final loop then places each pixel according to the
 * descriptor's vertical and horizontal order bits.
 */
#include <algorithm>

#include "imagekit/cut_file.h"
#include "imagekit/formats/tga/tga.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

struct TgaHeader {
  std::uint8_t idLength, mapType, imageType;
  std::uint16_t mapFirst, mapLength;
  std::uint8_t mapEntryBits;
  std::uint16_t width, height;
  std::uint8_t pixelBits, descriptor;

  // Types 9 to 11 are the run-length forms of 1 to 3.
  bool runLength() const { return imageType >= 9; }
  unsigned kind() const { return imageType & 7; }  // 1 colour-mapped, 2 true colour, 3 grey
  bool topDown() const { return (descriptor & 0x20) != 0; }
  bool rightToLeft() const { return (descriptor & 0x10) != 0; }
  unsigned alphaBits() const { return descriptor & 0x0F; }
};

bool ValidHeader(const TgaHeader& h) {
  // The mask lets through only types 1, 2, 3, 9, 10 and 11, once kind 1 to 3 is required.
  const bool typeOk = h.kind() >= 1 && h.kind() <= 3 && (h.imageType & ~0x0B) == 0;
  // Descriptor bits 6 and 7 must be clear.
  if (!typeOk || h.mapType > 1 || h.width == 0 || h.height == 0 || (h.descriptor & 0xC0) != 0) return false;
  // Colour-mapped images need 8-bit indices and a non-empty map.
  if (h.kind() == 1) return h.mapType == 1 && h.pixelBits == 8 && h.mapLength > 0 &&
                            (h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 || h.mapEntryBits == 32);
  // Other kinds may carry a map, which is skipped, but its entry size must still be valid.
  if (h.mapType == 1 && !(h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 || h.mapEntryBits == 32))
    return false;
  if (h.kind() == 2) return h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32;
  // Grey is 8 bits, or 16 bits with the second byte as alpha.
  return h.pixelBits == 8 || h.pixelBits == 16;
}

RgbQuad ColourOf(const std::uint8_t* p, unsigned bits, bool withAlpha) {
  if (bits == 15 || bits == 16) {
    // 15- and 16-bit values are little-endian 5-5-5; the top bit is ignored and the colour is
    // opaque.
    const unsigned v = p[0] | p[1] << 8;
    // Scales 0..31 to 0..255 with rounding: 31 gives 255 and 16 gives 132.
    auto five = [](unsigned x) { return static_cast<std::uint8_t>(((x & 31) * 255 + 15) / 31); };
    return RgbQuad{five(v >> 10), five(v >> 5), five(v), 255};
  }
  // Wider pixels are stored blue, green, red, then alpha for 32 bits.
  return RgbQuad{p[2], p[1], p[0], static_cast<std::uint8_t>(bits == 32 && withAlpha ? p[3] : 255)};
}

// Reads `count` pixels of `pixelBytes` each, plain or run-length packed, into `out`.
bool ReadPixels(ByteReader& reader, bool runLength, unsigned pixelBytes, std::vector<std::uint8_t>& out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (!runLength) {
      // Plain data are taken in one piece; the function fails when Take gives nothing.
      const ByteSpan run = reader.Take(out.size());
      if (run.empty()) return false;
      std::copy(run.begin(), run.end(), out.begin());
      return true;
    }
    const std::uint8_t packet = reader.U8();
    // The low 7 bits give 1 to 128 pixels, cut to what still fits in `out`.
    const std::size_t count = std::min<std::size_t>((packet & 0x7F) + 1, (out.size() - done) / pixelBytes);
    // A set high bit means one pixel repeated `count` times; otherwise `count` literal pixels
    // follow.
    const ByteSpan bytes = reader.Take((packet & 0x80) ? pixelBytes : count * pixelBytes);
    if (!reader.Ok()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* pixel = bytes.data() + ((packet & 0x80) ? 0 : i * pixelBytes);
      std::copy_n(pixel, pixelBytes, out.begin() + done);
      done += pixelBytes;
    }
    // Ends the loop if a packet adds no pixel.
    if (count == 0) return false;
  }
  return true;
}

}  // namespace

bool DecodeTga(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  ByteReader reader(data);
  TgaHeader h{};
  h.idLength = reader.U8(), h.mapType = reader.U8(), h.imageType = reader.U8();
  h.mapFirst = reader.U16Le(), h.mapLength = reader.U16Le(), h.mapEntryBits = reader.U8();
  // The x and y origin are read past and not used.
  reader.U16Le(), reader.U16Le();
  h.width = reader.U16Le(), h.height = reader.U16Le(), h.pixelBits = reader.U8(), h.descriptor = reader.U8();
  if (!reader.Ok() || !ValidHeader(h)) {
    error = "TGA: not a TGA file";
    return false;
  }
  const unsigned pixelBytes = (h.pixelBits + 7) / 8;
  const std::uint64_t pixelCount = std::uint64_t{h.width} * h.height;
  reader.Skip(h.idLength);
  // Each map entry takes whole bytes, so a 15-bit entry uses 2.
  const ByteSpan map = reader.Take(std::size_t{h.mapLength} * ((h.mapEntryBits + 7) / 8));
  // A run-length packet of two bytes or more gives at most 128 pixels.
  const std::uint64_t minimumBytes = h.runLength() ? pixelCount / 64 : pixelCount * pixelBytes;
  if (!reader.Ok() || reader.Remaining() < minimumBytes) {
    error = TruncatedOrDamaged("TGA");
    return false;
  }
  const bool mapped = h.kind() == 1;
  const bool grey = h.kind() == 3;
  // Alpha is kept only for 32-bit true colour and 16-bit grey, and only if the descriptor gives
  // alpha bits.
  const bool withAlpha = h.alphaBits() > 0 && (h.pixelBits == 32 || (grey && h.pixelBits == 16));
  if (!image.Create(h.width, h.height, mapped || grey ? 8 : 24)) {
    error = image.GetLastError();
    return false;
  }
  if (mapped) {
    std::vector<RgbQuad> palette(256);
    const unsigned entryBytes = (h.mapEntryBits + 7) / 8;
    // Entries are placed from mapFirst on; any that would fall past index 255 are dropped.
    for (std::size_t i = 0; i < h.mapLength && h.mapFirst + i < 256; ++i)
      palette[h.mapFirst + i] = ColourOf(map.data() + i * entryBytes, h.mapEntryBits, h.alphaBits() > 0);
    image.SetPalette(palette);
  }
  if (withAlpha) image.AlphaCreate();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pixelCount) * pixelBytes);
  if (!ReadPixels(reader, h.runLength(), pixelBytes, pixels)) {
    error = TruncatedOrDamaged("TGA");
    return false;
  }
  for (std::uint32_t row = 0; row < h.height; ++row) {
    // Without the top-down bit, the first stored row is the bottom one: with height 4, file row 0
    // goes to y 3.
    const std::uint32_t y = h.topDown() ? row : h.height - 1u - row;
    for (std::uint32_t col = 0; col < h.width; ++col) {
      const std::uint32_t x = h.rightToLeft() ? h.width - 1u - col : col;
      const std::uint8_t* p = pixels.data() + (std::size_t{row} * h.width + col) * pixelBytes;
      if (mapped || grey) {
        image.GetRow(y)[x] = p[0];
        if (withAlpha) image.GetAlphaRow(y)[x] = p[1];
        continue;
      }
      const RgbQuad colour = ColourOf(p, h.pixelBits, withAlpha);
      std::uint8_t* out = image.GetRow(y) + std::size_t{x} * 3;
      out[0] = colour.r, out[1] = colour.g, out[2] = colour.b;
      if (withAlpha) image.GetAlphaRow(y)[x] = colour.a;
    }
  }
  return true;
}

}  // namespace imagekit
