/*
 * Encodes one or more pictures as a GIF with a single global colour table. ChoosePalette keeps the
 * frames' shared palette or builds one with the ColourQuantiser from every frame, adding one entry
 * for transparency. FrameIndices then maps each frame's pixels onto that table. EncodeGif writes
 * the header, logical screen and table, then a NETSCAPE2.0 extension with loop count 0 when there
 * are several frames. For each frame it writes a graphic control block when needed, an image
 * descriptor at the top-left and the coded data. The quantiser sees every frame before it maps
 * any.
 */
#include <algorithm>

#include "imagekit/byte_writer.h"
#include "imagekit/colour_quantiser.h"
#include "imagekit/formats/gif/gif.h"
#include "imagekit/formats/gif/gif_lzw.h"

namespace imagekit {
namespace {

// The one palette of the file and how each frame maps onto it.
struct GifPalette {
  std::vector<RgbQuad> colours;
  int transparent = -1;
  bool direct = false;  // the frames' own indices are used unchanged
};

// Frames can share indices only when depth, palette and transparent index all match.
bool SamePalette(const CxImage& a, const CxImage& b) {
  return a.GetBpp() == b.GetBpp() && a.GetPalette() == b.GetPalette() && a.GetTransIndex() == b.GetTransIndex();
}

GifPalette ChoosePalette(std::span<const CxImage* const> frames, ColourQuantiser& quantiser) {
  GifPalette result;
  const CxImage& first = *frames[0];
  // Direct use needs paletted frames of at most 8 bits with no alpha, all on the first frame's
  // palette; anything else is quantised.
  bool direct = first.GetBpp() <= 8 && !first.AlphaIsValid();
  for (const CxImage* frame : frames) direct = direct && !frame->AlphaIsValid() && SamePalette(first, *frame);
  if (direct) {
    result.colours = first.GetPalette();
    // The GIF table stores only RGB, so alpha is set opaque.
    for (RgbQuad& colour : result.colours) colour.a = 255;
    // Only an index inside the palette stays transparent; any other gives none.
    result.transparent = first.GetTransIndex() < static_cast<int>(result.colours.size()) ? first.GetTransIndex() : -1;
    result.direct = true;
    return result;
  }
  bool anyTransparent = false;
  for (const CxImage* frame : frames) {
    quantiser.AddPicture(*frame);
    anyTransparent = anyTransparent || frame->HasTransparency();
  }
  // With transparency one of 256 slots is held back, and the entry added after the built colours
  // becomes the transparent index; a 255-colour palette makes index 255 transparent.
  result.colours = quantiser.BuildPalette(anyTransparent ? 255 : 256);
  if (anyTransparent) {
    result.transparent = static_cast<int>(result.colours.size());
    result.colours.push_back(RgbQuad{0, 0, 0, 255});
  }
  return result;
}

// One byte per pixel, top row first: the frame's own indices when direct, else the quantiser's
// mapping, with pixels of opacity below 128 sent to the transparent index.
void FrameIndices(const CxImage& frame, const GifPalette& palette, ColourQuantiser& quantiser,
                  std::vector<std::uint8_t>& indices) {
  const std::uint32_t width = frame.GetWidth(), height = frame.GetHeight();
  indices.resize(std::size_t{width} * height);
  std::size_t at = 0;
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3), opacity(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    if (palette.direct) {
      for (std::uint32_t x = 0; x < width; ++x) indices[at++] = frame.GetPixelIndex(x, y);
      continue;
    }
    frame.GetRgbRow(y, rgb.data());
    frame.GetOpacityRow(y, opacity.data());
    for (std::uint32_t x = 0; x < width; ++x) {
      indices[at++] = opacity[x] < 128 ? static_cast<std::uint8_t>(palette.transparent)
                                       : quantiser.Map(RgbQuad{rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], 255});
    }
  }
}

// Smallest exponent, at least 1, whose power of two holds the colours: 3 colours need 2 bits, 256
// need 8.
unsigned TableBits(std::size_t colours) {
  unsigned bits = 1;
  while ((std::size_t{1} << bits) < colours) ++bits;
  return bits;
}

// Codec option 1 picks uncompressed codes, 2 run-length codes, anything else LZW.
GifCoding CodingFor(std::uint32_t option) {
  return option == 1 ? GifCoding::kUncompressed : option == 2 ? GifCoding::kRunLength : GifCoding::kLzw;
}

// Graphic control: the frame's delay and transparent index. Each frame of a transparent
// animation is a whole picture, so it is cleared away before the next one is drawn.
void WriteGraphicControl(ByteWriter& writer, const CxImage& frame, int transparent, bool animated) {
  // Disposal 2 only for an animation with transparency; a still picture or an opaque animation
  // asks for none.
  const unsigned disposal = animated && transparent >= 0 ? 2 : 0;
  writer.U8(0x21), writer.U8(0xF9), writer.U8(4);
  // Disposal sits in bits 2 to 4 and bit 0 says the index byte applies; disposal 2 with
  // transparency gives 0x09.
  writer.U8(disposal << 2 | (transparent >= 0 ? 1 : 0));
  writer.U16Le(frame.GetFrameDelay());
  writer.U8(transparent >= 0 ? static_cast<unsigned>(transparent) : 0), writer.U8(0);
}

}  // namespace

bool EncodeGif(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string&) {
  const CxImage& first = *frames[0];
  ColourQuantiser quantiser;
  GifPalette palette = ChoosePalette(frames, quantiser);
  // The size field can only give 2^(n+1) entries, so the table is padded to a power of two.
  const unsigned bits = TableBits(palette.colours.size());
  palette.colours.resize(std::size_t{1} << bits, RgbQuad{});
  const GifCoding coding = CodingFor(first.GetCodecOption(kFormatGif));
  const bool animated = frames.size() > 1;

  ByteWriter writer(out);
  // GIF89a only when a graphic control or application extension is written.
  writer.Text(palette.transparent >= 0 || animated ? "GIF89a" : "GIF87a");
  std::uint32_t screenWidth = 0, screenHeight = 0;
  for (const CxImage* frame : frames) {
    screenWidth = std::max(screenWidth, frame->GetWidth());
    screenHeight = std::max(screenHeight, frame->GetHeight());
  }
  // The screen is the largest width and height of any frame, clamped to 16 bits.
  writer.U16Le(std::min<std::uint32_t>(screenWidth, 65535)), writer.U16Le(std::min<std::uint32_t>(screenHeight, 65535));
  // 0x80 marks a global table, and colour resolution and table size both hold bits - 1; 8 bits
  // give 0xF7.
  writer.U8(0x80 | (bits - 1) << 4 | (bits - 1));
  // Background index 0 and no aspect ratio.
  writer.U8(0), writer.U8(0);
  for (const RgbQuad& colour : palette.colours) writer.U8(colour.r), writer.U8(colour.g), writer.U8(colour.b);
  if (animated) {
    writer.U8(0x21), writer.U8(0xFF), writer.U8(11);
    writer.Text("NETSCAPE2.0");
    writer.U8(3), writer.U8(1), writer.U16Le(0), writer.U8(0);
  }
  std::vector<std::uint8_t> indices;
  for (const CxImage* frame : frames) {
    if (palette.transparent >= 0 || animated) WriteGraphicControl(writer, *frame, palette.transparent, animated);
    // Image separator; each frame is placed at 0,0 with flags 0: no local table, not interlaced.
    writer.U8(0x2C);
    writer.U16Le(0), writer.U16Le(0), writer.U16Le(frame->GetWidth()), writer.U16Le(frame->GetHeight());
    writer.U8(0);
    FrameIndices(*frame, palette, quantiser, indices);
    // GIF LZW needs a minimum code size of at least 2, so a 2-colour table still codes with size
    // 2.
    WriteGifImageData(indices, std::max(2u, bits), coding, out);
  }
  // The trailer byte ends the file.
  writer.U8(0x3B);
  return true;
}

}  // namespace imagekit
