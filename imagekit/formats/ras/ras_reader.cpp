/*
 * Decodes a Sun raster file. It reads the big-endian header and checks it, bounds the pixel bytes
 * against what is left, then creates the image and sets its palette. Run-length data are expanded
 * into a buffer first, so that plain and encoded files share one row loop over 16-bit-padded rows.
 * Pixels of 1 and 8 bits are copied row by row; 24- and 32-bit pixels are repacked into 3 bytes,
 * with the first and third bytes swapped unless the type is kTypeRgb.
 */
#include <algorithm>
#include <array>

#include "imagekit/cut_file.h"
#include "imagekit/formats/ras/ras.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

constexpr std::uint32_t kMagic = 0x59A66A95;
constexpr std::uint32_t kTypeRle = 2, kTypeRgb = 3;

struct RasHeader {
  // Fields in the order they follow the magic number, each read as a 32-bit big-endian value.
  std::uint32_t width, height, depth, length, type, mapType, mapLength;
};

// Expands the run-length encoding (0x80 n v: n + 1 copies of v; 0x80 0: one 0x80) into `out`.
bool ExpandRuns(ByteSpan in, std::vector<std::uint8_t>& out) {
  // Example: the input 0x41 0x80 0x03 0x42 0x80 0x00 gives 0x41, four 0x42, then one 0x80; input
  // that ends before `out` is full fails.
  std::size_t pos = 0, done = 0;
  while (done < out.size()) {
    if (pos >= in.size()) return false;
    const std::uint8_t byte = in[pos++];
    if (byte != 0x80) {
      out[done++] = byte;
      continue;
    }
    if (pos >= in.size()) return false;
    const std::size_t count = in[pos++];
    if (count == 0) {
      out[done++] = 0x80;
      continue;
    }
    if (pos >= in.size()) return false;
    const std::uint8_t value = in[pos++];
    // A run that would overshoot the buffer is cut to the bytes still missing.
    const std::size_t run = std::min(count + 1, out.size() - done);
    std::fill_n(out.begin() + done, run, value);
    done += run;
  }
  return true;
}

bool ReadColourMap(ByteReader& reader, const RasHeader& header, CxImage& image) {
  // A true-colour picture has no palette; a map written with it is passed over.
  if (header.mapType == 0 || header.mapLength == 0 || image.GetBpp() > 8) {
    // A 1-bit picture without a map gets index 0 white and index 1 black.
    if (header.depth == 1) image.SetPalette(std::array{RgbQuad{255, 255, 255, 255}, RgbQuad{0, 0, 0, 255}});
    return reader.Skip(header.mapLength);
  }
  const ByteSpan map = reader.Take(header.mapLength);
  // Only map type 1, three equal planes, is read; a map of any other type fails here.
  if (header.mapType != 1 || map.empty()) return false;
  // The map holds all reds, then all greens, then all blues. A 9-byte map gives 3 entries, at most
  // 2^bpp of them; the remaining palette slots stay default.
  const std::size_t entries = std::min<std::size_t>(map.size() / 3, std::size_t{1} << image.GetBpp());
  std::vector<RgbQuad> palette(std::size_t{1} << image.GetBpp());
  for (std::size_t i = 0; i < entries; ++i)
    palette[i] = RgbQuad{map[i], map[i + map.size() / 3], map[i + 2 * (map.size() / 3)], 255};
  image.SetPalette(palette);
  return true;
}

}  // namespace

bool DecodeRas(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  ByteReader reader(data);
  if (reader.U32Be() != kMagic) {
    error = "RAS: not a Sun raster file";
    return false;
  }
  RasHeader header{};
  // The braced list fixes the reading order; a short header is caught by the single Ok() check
  // below.
  for (std::uint32_t* field : {&header.width, &header.height, &header.depth, &header.length, &header.type,
                               &header.mapType, &header.mapLength})
    *field = reader.U32Be();
  const bool depthOk = header.depth == 1 || header.depth == 8 || header.depth == 24 || header.depth == 32;
  if (!reader.Ok() || !depthOk || header.type > kTypeRgb || header.mapType > 2) {
    error = "RAS: unsupported header";
    return false;
  }
  if (!CheckImageSize(header.width, header.height, error)) {
    error = "RAS: " + error;
    return false;
  }
  // Rows are padded to 16 bits.
  const std::uint64_t stride = (PackedRowBytes(header.width, header.depth) + 1) & ~std::uint64_t{1};
  const std::uint64_t pixelBytes = stride * header.height;
  // Plain data must hold the map and every padded row in full.
  if (header.type != kTypeRle && reader.Remaining() < header.mapLength + pixelBytes) {
    error = TruncatedOrDamaged("RAS");
    return false;
  }
  // Allows at most 128 output bytes per input byte after the map. With 1000 bytes left, more than
  // 128000 pixel bytes are rejected. The min keeps the subtraction from wrapping when the map
  // claims more than remains.
  if (header.type == kTypeRle && (reader.Remaining() - std::min<std::size_t>(reader.Remaining(), header.mapLength)) * 128 < pixelBytes) {
    error = TruncatedOrDamaged("RAS");
    return false;
  }
  // Both 24- and 32-bit files decode to 24 bits.
  if (!image.Create(header.width, header.height, header.depth <= 8 ? header.depth : 24)) {
    error = image.GetLastError();
    return false;
  }
  if (!ReadColourMap(reader, header, image)) {
    error = "RAS: bad colour map";
    return false;
  }
  std::vector<std::uint8_t> pixels;
  ByteSpan source = reader.Rest();
  if (header.type == kTypeRle) {
    pixels.resize(pixelBytes);
    if (!ExpandRuns(source, pixels)) {
      error = TruncatedOrDamaged("RAS");
      return false;
    }
    source = pixels;
  }
  const bool rgbOrder = header.type == kTypeRgb;
  for (std::uint32_t y = 0; y < header.height; ++y) {
    // Each row starts at its padded offset; only GetRowBytes or width*step bytes of it are used.
    const std::uint8_t* in = source.data() + y * stride;
    std::uint8_t* out = image.GetRow(y);
    if (header.depth <= 8) {
      std::copy_n(in, image.GetRowBytes(), out);
      continue;
    }
    // 32-bit pixels carry one leading byte that skip steps over, so p points at the three colour
    // bytes.
    const unsigned step = header.depth / 8, skip = step - 3;
    for (std::uint32_t x = 0; x < header.width; ++x, in += step, out += 3) {
      const std::uint8_t* p = in + skip;
      out[0] = rgbOrder ? p[0] : p[2], out[1] = p[1], out[2] = rgbOrder ? p[2] : p[0];
    }
  }
  return true;
}

}  // namespace imagekit
