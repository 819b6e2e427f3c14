/*
 * Decodes an in-memory PCX file into a CxImage. DecodePcx reads the 128-byte header and rejects
 * unknown makers, versions, encodings and plane and bit layouts. Before creating the image, it
 * also checks the picture size, the line length and whether the data could possibly hold all the
 * lines. PcxRuns then expands run-length or raw bytes one scan line at a time, covering every
 * plane, and StoreLine places each line according to its layout. SetPalette takes colours from the
 * trailing 256-colour block or from the header's 16-entry EGA palette.
 */
#include <algorithm>

#include "imagekit/cut_file.h"
#include "imagekit/formats/pcx/pcx.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

constexpr std::size_t kHeaderSize = 128;

struct PcxHeader {
  std::uint8_t version, encoding, bitsPerPixel, planes;
  std::uint32_t width, height;
  std::uint16_t xDpi, yDpi, bytesPerLine;
  // The 48 header bytes of 16 RGB triples, used as the palette for images of up to 4 bits.
  ByteSpan egaPalette;
};

bool SupportedLayout(const PcxHeader& h) {
  // The accepted layouts: a single plane of 1, 2, 4 or 8 bits, four planes of 1 bit, or three or
  // four planes of 8 bits.
  return (h.planes == 1 && (h.bitsPerPixel == 1 || h.bitsPerPixel == 2 || h.bitsPerPixel == 4 || h.bitsPerPixel == 8)) ||
         (h.bitsPerPixel == 1 && h.planes == 4) || (h.bitsPerPixel == 8 && (h.planes == 3 || h.planes == 4));
}

// Decodes one scan line (all planes) from the run-length stream.
class PcxRuns {
 public:
  PcxRuns(ByteSpan data, bool encoded) : reader_(data), encoded_(encoded) {}
  bool Line(std::vector<std::uint8_t>& line) {
    for (std::uint8_t& byte : line) {
      // runLeft_ persists between calls, so a run may carry over from one scan line into the next.
      if (runLeft_ == 0) {
        std::uint8_t value = reader_.U8();
        runLeft_ = 1;
        // A byte with its top two bits set starts a run: the low six bits are the count. For
        // example, 0xC5 0x7F gives five bytes of 0x7F.
        if (encoded_ && (value & 0xC0) == 0xC0) {
          runLeft_ = value & 0x3F;
          value = reader_.U8();
        }
        runValue_ = value;
        if (!reader_.Ok()) return false;
        if (runLeft_ == 0) continue;  // an empty run stands for nothing
      }
      byte = runValue_;
      --runLeft_;
    }
    return true;
  }
  // The bytes after the scan lines read so far.
  ByteSpan Rest() const { return reader_.Rest(); }

 private:
  ByteReader reader_;
  bool encoded_;
  unsigned runLeft_ = 0;
  std::uint8_t runValue_ = 0;
};

void SetPalette(ByteSpan file, const PcxHeader& h, CxImage& image) {
  // The palette is sized to 2 to the power bpp: 2 entries for 1 bit, 16 for 4 bits, 256 for 8
  // bits.
  std::vector<RgbQuad> palette(std::size_t{1} << image.GetBpp());
  if (image.GetBpp() == 8) {
    // A 256-colour palette at the end, marked by 12.
    if (h.version < 5 || file.size() < kHeaderSize + 769 || file[file.size() - 769] != 12) {
      image.SetGrayPalette();
      return;
    }
    const std::uint8_t* p = file.data() + file.size() - 768;
    for (std::size_t i = 0; i < 256; ++i) palette[i] = RgbQuad{p[3 * i], p[3 * i + 1], p[3 * i + 2], 255};
  } else if (image.GetBpp() == 1 && std::equal(h.egaPalette.begin(), h.egaPalette.begin() + 3, h.egaPalette.begin() + 3)) {
    palette = {RgbQuad{0, 0, 0, 255}, RgbQuad{255, 255, 255, 255}};  // no usable palette: black and white
  } else {
    for (std::size_t i = 0; i < palette.size() && i < 16; ++i)
      palette[i] = RgbQuad{h.egaPalette[3 * i], h.egaPalette[3 * i + 1], h.egaPalette[3 * i + 2], 255};
  }
  image.SetPalette(palette);
}

// Places one decoded scan line into row y.
void StoreLine(const std::vector<std::uint8_t>& line, const PcxHeader& h, std::uint32_t y, CxImage& image) {
  // Single-plane 1, 4 and 8-bit lines already match the image's row layout and are copied whole.
  if (h.planes == 1 && h.bitsPerPixel != 2) {
    std::copy_n(line.begin(), image.GetRowBytes(), image.GetRow(y));
    return;
  }
  for (std::uint32_t x = 0; x < h.width; ++x) {
    if (h.planes == 1) {  // 2 bits a pixel
      // Four pixels per byte, most significant first: x = 5 reads line[1] shifted right by 6 - 2 =
      // 4.
      image.SetPixelIndex(x, y, (line[x >> 2] >> (6 - 2 * (x & 3))) & 3);
    } else if (h.bitsPerPixel == 1) {  // four bit planes
      std::uint8_t index = 0;
      // Plane p supplies bit p of the index, so bits 1, 0, 1, 0 across planes 0 to 3 give index 5.
      for (unsigned p = 0; p < 4; ++p) index |= ((line[p * h.bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
      image.SetPixelIndex(x, y, index);
    } else {  // R, G, B (and alpha) planes
      std::uint8_t* out = image.GetRow(y) + std::size_t{x} * 3;
      for (unsigned p = 0; p < 3; ++p) out[p] = line[p * h.bytesPerLine + x];
      if (h.planes == 4) image.GetAlphaRow(y)[x] = line[3 * h.bytesPerLine + x];
    }
  }
}

}  // namespace

bool DecodePcx(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  ByteReader reader(data);
  PcxHeader h{};
  const std::uint8_t maker = reader.U8();
  h.version = reader.U8(), h.encoding = reader.U8(), h.bitsPerPixel = reader.U8();
  const std::uint16_t xMin = reader.U16Le(), yMin = reader.U16Le(), xMax = reader.U16Le(), yMax = reader.U16Le();
  h.xDpi = reader.U16Le(), h.yDpi = reader.U16Le();
  h.egaPalette = reader.Take(48);
  // The reserved byte at offset 64, between the EGA palette and the plane count.
  reader.U8();
  h.planes = reader.U8();
  h.bytesPerLine = reader.U16Le();
  const bool versionOk = h.version == 0 || h.version == 2 || h.version == 3 || h.version == 4 || h.version == 5;
  if (!reader.Ok() || data.size() < kHeaderSize || maker != 0x0A || !versionOk || h.encoding > 1 ||
      !SupportedLayout(h) || xMax < xMin || yMax < yMin) {
    error = "PCX: not a PCX file";
    return false;
  }
  // The bounds are inclusive, so xMin 0 and xMax 639 give a width of 640.
  h.width = xMax - xMin + 1u, h.height = yMax - yMin + 1u;
  if (!CheckImageSize(h.width, h.height, error)) {
    error = "PCX: " + error;
    return false;
  }
  if (h.bytesPerLine < PackedRowBytes(h.width, h.bitsPerPixel)) {
    error = "PCX: bad line length";
    return false;
  }
  // A run of two bytes stands for at most 63 bytes of scan lines.
  if ((data.size() - kHeaderSize) * 32 < std::uint64_t{h.bytesPerLine} * h.planes * h.height) {
    error = TruncatedOrDamaged("PCX");
    return false;
  }
  unsigned bpp = h.bitsPerPixel;
  // Three or four 8-bit planes become 24-bit colour; four 1-bit planes and 2-bit pixels become
  // 4-bit indexed.
  if (h.bitsPerPixel == 8 && h.planes >= 3) {
    bpp = 24;
  } else if (h.planes == 4 || h.bitsPerPixel == 2) {
    bpp = 4;
  }
  if (!image.Create(h.width, h.height, bpp)) {
    error = image.GetLastError();
    return false;
  }
  if (image.GetBpp() <= 8) SetPalette(data, h, image);
  if (h.planes == 4 && h.bitsPerPixel == 8) image.AlphaCreate();
  std::vector<std::uint8_t> line(std::size_t{h.bytesPerLine} * h.planes);
  PcxRuns runs(data.subspan(kHeaderSize), h.encoding == 1);
  for (std::uint32_t y = 0; y < h.height; ++y) {
    if (!runs.Line(line)) {
      error = TruncatedOrDamaged("PCX");
      return false;
    }
    StoreLine(line, h, y, image);
  }
  // A 256-colour palette begun after the scan lines but cut short: the file ends early.
  const ByteSpan rest = runs.Rest();
  // A 12 right after the last line of a version-5 8-bit file, with fewer than 769 bytes following,
  // means the file was cut short.
  if (image.GetBpp() == 8 && h.version == 5 && !rest.empty() && rest[0] == 12 && rest.size() < 769) {
    error = TruncatedOrDamaged("PCX");
    return false;
  }
  // Resolution is set only when both values are nonzero; otherwise the image keeps its own
  // default.
  if (h.xDpi > 0 && h.yDpi > 0) {
    image.SetXDPI(h.xDpi);
    image.SetYDPI(h.yDpi);
  }
  return true;
}

}  // namespace imagekit
