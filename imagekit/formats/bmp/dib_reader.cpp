// Reads a device-independent bitmap: info header, palette, then plain, RLE or bit-field pixels.
#include <algorithm>
#include <bit>

#include "imagekit/cut_file.h"
#include "imagekit/formats/bmp/bmp.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

// Compression codes from the BMP info header.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct DibHeader {
  std::uint32_t size = 0;
  std::int64_t width = 0, height = 0;
  unsigned bpp = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t xPpm = 0, yPpm = 0, coloursUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool topDown = false;
  bool iconAlpha = false;  // a 32-bit icon keeps alpha in the fourth byte
};

// Reads either the 12-byte core header with 16-bit fields or an info header of 40 to 256 bytes. It
// then rejects truncation, widths of zero or less, and sizes CheckImageSize refuses.
bool ReadHeader(ByteReader& reader, DibHeader& header, std::string& error) {
  header.size = reader.U32Le();
  if (header.size == 12) {
    header.width = reader.U16Le();
    header.height = reader.U16Le();
    reader.U16Le();
    header.bpp = reader.U16Le();
  } else if (header.size >= 40 && header.size <= 256) {
    // Casting to int32 keeps the sign, so a negative height can mark a top-down bitmap.
    header.width = static_cast<std::int32_t>(reader.U32Le());
    header.height = static_cast<std::int32_t>(reader.U32Le());
    reader.U16Le();
    header.bpp = reader.U16Le();
    header.compression = reader.U32Le();
    reader.U32Le();
    header.xPpm = reader.U32Le();
    header.yPpm = reader.U32Le();
    header.coloursUsed = reader.U32Le();
    reader.U32Le();
    const bool masksFollow = header.compression == kBitFields || header.compression == kAlphaBitFields;
    // Headers of 52 bytes or more hold the RGB masks inside themselves, and those of 56 bytes or
    // more hold an alpha mask too.
    const unsigned maskCount = header.size >= 56 ? 4 : header.size >= 52 ? 3 : 0;
    for (unsigned i = 0; i < maskCount; ++i) header.masks[i] = reader.U32Le();
    // A 40-byte header with bit fields has its masks right after it: three, or four for
    // compression 6.
    if (header.size == 40 && masksFollow) {
      const unsigned extra = header.compression == kAlphaBitFields ? 4 : 3;
      for (unsigned i = 0; i < extra; ++i) header.masks[i] = reader.U32Le();
    }
  } else {
    error = "unknown header size";
    return false;
  }
  if (!reader.Ok()) {
    error = kTruncatedOrDamaged;
    return false;
  }
  // A negative height means rows are stored top-down. The height is stored positive from here on.
  if (header.height < 0) {
    header.topDown = true;
    header.height = -header.height;
  }
  if (header.width <= 0 || !CheckImageSize(header.width, header.height, error)) {
    if (header.width <= 0) error = "bad width";
    return false;
  }
  return true;
}

// Turns a channel mask into a shift and a bit count. For example, 0x7C00 gives shift 10 and 5
// bits.
struct BitField {
  unsigned shift = 0, bits = 0;
  explicit BitField(std::uint32_t mask) {
    if (mask == 0) return;
    shift = static_cast<unsigned>(std::countr_zero(mask));
    bits = static_cast<unsigned>(std::popcount(mask >> shift));
  }
  // Wider fields keep their top 8 bits, and narrower ones are scaled to 0–255 with rounding. For
  // example, the 5-bit value 16 gives (16×255+15)/31 = 132. An absent mask returns `otherwise`.
  std::uint8_t Extract(std::uint32_t pixel, std::uint8_t otherwise) const {
    if (bits == 0) return otherwise;
    const std::uint32_t value = (pixel >> shift) & ((bits >= 32) ? ~0u : ((1u << bits) - 1));
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    const std::uint32_t maxValue = (1u << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + maxValue / 2) / maxValue);
  }
};

// Plain rows: 1/4/8 bits are copied, 16/24/32 bits become R, G, B (and alpha from a mask).
bool ReadPlainRows(ByteSpan pixels, const DibHeader& header, CxImage& image) {
  // The source row stride rounded up to four bytes.
  const std::uint64_t stride = (PackedRowBytes(header.width, header.bpp) + 3) & ~std::uint64_t{3};
  const auto height = static_cast<std::uint32_t>(header.height);
  // Dividing instead of multiplying stride by height keeps the comparison from overflowing.
  if (pixels.size() / stride < height) return false;
  std::uint32_t masks[4] = {header.masks[0], header.masks[1], header.masks[2], header.masks[3]};
  const bool fields = header.compression == kBitFields || header.compression == kAlphaBitFields;
  // Plain 16-bit pixels are 5-5-5 RGB.
  if (!fields && header.bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
  // Plain 32-bit pixels have an alpha byte only in icons. Otherwise the fourth byte is ignored.
  if (!fields && header.bpp == 32)
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = header.iconAlpha ? 0xFF000000 : 0;
  const BitField red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  if (header.bpp >= 16 && alpha.bits != 0) image.AlphaCreate();
  const unsigned bytesPerPixel = header.bpp / 8;
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* in = pixels.data() + row * stride;
    // Bottom-up rows fill the picture from its last row.
    const std::uint32_t y = header.topDown ? row : height - 1 - row;
    std::uint8_t* out = image.GetRow(y);
    if (header.bpp <= 8) {
      std::copy_n(in, image.GetRowBytes(), out);
      continue;
    }
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x, in += bytesPerPixel) {
      std::uint8_t* p = out + std::size_t{x} * 3;
      if (header.bpp == 24 && !fields) {
        p[0] = in[2], p[1] = in[1], p[2] = in[0];
        continue;
      }
      std::uint32_t value = 0;
      // Assembles the 2 or 4 little-endian bytes into one value for the masks.
      for (unsigned i = 0; i < bytesPerPixel; ++i) value |= std::uint32_t{in[i]} << (8 * i);
      p[0] = red.Extract(value, 0), p[1] = green.Extract(value, 0), p[2] = blue.Extract(value, 0);
      if (alpha.bits != 0) image.GetAlphaRow(y)[x] = alpha.Extract(value, 255);
    }
  }
  return true;
}

// RLE8 and RLE4: runs and literal runs, end of line, end of bitmap and position deltas.
bool ReadRleRows(ByteSpan pixels, const DibHeader& header, CxImage& image) {
  const bool four = header.compression == kRle4;
  const auto width = image.GetWidth(), height = image.GetHeight();
  ByteReader reader(pixels);
  std::uint32_t x = 0, row = 0;
  auto put = [&](std::uint8_t index) {
    // Pixels past the width or height are dropped, but x still advances. Run-length rows always go
    // bottom-up.
    if (x < width && row < height) image.SetPixelIndex(x, height - 1 - row, index);
    ++x;
  };
  // Each code needs two bytes. Running out before the last row makes the result false.
  while (reader.Remaining() >= 2 && row < height) {
    const unsigned count = reader.U8();
    const unsigned value = reader.U8();
    if (count > 0) {
      // RLE4 runs alternate the high and low nibble. Count 5 with value 0x12 gives 1,2,1,2,1.
      for (unsigned i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
    } else if (value == 0) {
      x = 0, ++row;
    } else if (value == 1) {
      // The end-of-bitmap code ends decoding successfully even if rows remain unwritten.
      return true;
    } else if (value == 2) {
      // A delta moves right and up by the next two bytes.
      x += reader.U8();
      row += reader.U8();
    } else {
      // Literal runs are padded to an even byte count. Five 4-bit pixels take 3 bytes, padded to
      // 4.
      const unsigned bytes = four ? (value + 1) / 2 : value;
      const ByteSpan literal = reader.Take(bytes + (bytes & 1));
      if (literal.empty()) return false;
      for (unsigned i = 0; i < value; ++i) put(four ? ((i & 1) ? literal[i / 2] & 0x0F : literal[i / 2] >> 4) : literal[i]);
    }
  }
  return row >= height;
}

// The AND mask of an icon: 1 bits are transparent.
void ReadIconMask(ByteSpan mask, const DibHeader& header, CxImage& image) {
  // Mask rows are 1 bit per pixel, padded to four bytes. A mask too short for every row is
  // ignored.
  const std::uint64_t stride = (PackedRowBytes(header.width, 1) + 3) & ~std::uint64_t{3};
  const auto height = image.GetHeight();
  if (mask.size() / stride < height) return;
  // An alpha plane that is entirely zero is replaced by the mask. Any nonzero alpha value is kept
  // instead.
  const bool hadAlpha = image.AlphaIsValid();
  bool anyAlpha = false;
  if (hadAlpha) {
    for (std::uint32_t y = 0; y < height && !anyAlpha; ++y)
      for (std::uint32_t x = 0; x < image.GetWidth(); ++x) anyAlpha |= image.GetAlphaRow(y)[x] != 0;
    if (anyAlpha) return;  // 32-bit icons carry their own alpha
  }
  image.AlphaCreate();
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* in = mask.data() + row * stride;
    std::uint8_t* alpha = image.GetAlphaRow(height - 1 - row);
    // Mask bits run most significant first, and a 1 bit becomes alpha 0.
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) alpha[x] = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
  }
}

// Where the palette begins, counted from the header: bit-field masks may come between.
std::uint64_t PaletteOffset(const DibHeader& header) {
  // Larger headers contain their masks, so the palette follows them. A 40-byte header is followed
  // by 12 or 16 bytes of masks when it uses bit fields.
  if (header.size != 40) return header.size;
  return header.size + (header.compression == kBitFields ? 12 : header.compression == kAlphaBitFields ? 16 : 0);
}

// The palette's entries (none above 8 bits) and the bytes of one.
std::uint32_t PaletteEntries(const DibHeader& header) {
  if (header.bpp > 8) return 0;
  const std::uint32_t maxEntries = 1u << header.bpp;
  // A zero or oversized count means the full table. For example, 4 bits with a count of 20 gives
  // 16 entries.
  return header.coloursUsed == 0 || header.coloursUsed > maxEntries ? maxEntries : header.coloursUsed;
}
// Core headers store 3-byte palette triples, and info headers store 4-byte quads.
unsigned PaletteEntryBytes(const DibHeader& header) { return header.size == 12 ? 3 : 4; }

// Bytes of one plane at `bpp` bits: the padded stride times the height.
std::uint64_t PlaneBytes(const DibHeader& header, unsigned bpp) {
  return ((PackedRowBytes(header.width, bpp) + 3) & ~std::uint64_t{3}) * std::uint64_t(header.height);
}

// Whether the bytes after the header can hold the pixels at all, checked before allocating:
// plain rows need their full size, run-length rows two bytes for up to 255 pixels.
bool EnoughPixelData(ByteSpan data, const DibLayout& layout, const DibHeader& header) {
  const std::size_t start = layout.pixelOffset != 0 ? layout.pixelOffset : layout.headerOffset + header.size;
  if (start >= data.size()) return false;
  const std::uint64_t available = data.size() - start;
  const std::uint64_t pixels = std::uint64_t(header.width) * std::uint64_t(header.height);
  // One two-byte run gives at most 255 pixels, so each byte must cover about 128 pixels. A
  // 1000×1000 RLE picture needs at least 7813 bytes.
  if (header.compression == kRle8 || header.compression == kRle4) return available * 128 >= pixels;
  const std::uint64_t stride = (PackedRowBytes(header.width, header.bpp) + 3) & ~std::uint64_t{3};
  return available >= stride * std::uint64_t(header.height);
}

}  // namespace

bool DecodeDib(ByteSpan data, const DibLayout& layout, CxImage& image, std::string& error) {
  ByteReader reader(data);
  DibHeader header;
  // The error is empty only when the seek to the header failed.
  if (!reader.Seek(layout.headerOffset) || !ReadHeader(reader, header, error)) {
    if (error.empty()) error = kTruncatedOrDamaged;
    return false;
  }
  // An icon's stored height counts its colour rows and its AND-mask rows, so it is halved.
  if (layout.iconMask) {
    header.height /= 2;
    header.iconAlpha = true;
  }
  const bool validDepth = header.bpp == 1 || header.bpp == 4 || header.bpp == 8 || header.bpp == 16 ||
                          header.bpp == 24 || header.bpp == 32;
  const bool validCompression = header.compression == kRgb ||
                                (header.compression == kRle8 && header.bpp == 8) ||
                                (header.compression == kRle4 && header.bpp == 4) ||
                                ((header.compression == kBitFields || header.compression == kAlphaBitFields) &&
                                 (header.bpp == 16 || header.bpp == 32));
  // Run-length data is always read bottom-up, so top-down RLE is refused.
  if (!validDepth || !validCompression || header.height == 0 ||
      (header.topDown && (header.compression == kRle8 || header.compression == kRle4))) {
    error = "unsupported depth or compression";
    return false;
  }
  // This runs before Create, so a header claiming a huge size with little data allocates nothing.
  if (!EnoughPixelData(data, layout, header)) {
    error = kTruncatedOrDamaged;
    return false;
  }
  if (!image.Create(static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height),
                    header.bpp <= 8 ? header.bpp : 24)) {
    error = image.GetLastError();
    return false;
  }
  const std::size_t paletteAt = layout.headerOffset + static_cast<std::size_t>(PaletteOffset(header));
  std::size_t paletteEnd = paletteAt;
  if (header.bpp <= 8) {
    const unsigned entrySize = PaletteEntryBytes(header);
    const std::uint32_t entries = PaletteEntries(header);
    // The palette always has 2^bpp entries, and entries the file does not list stay default.
    std::vector<RgbQuad> palette(std::size_t{1} << header.bpp, RgbQuad{});
    reader.Seek(paletteAt);
    for (std::uint32_t i = 0; i < entries; ++i) {
      palette[i].b = reader.U8(), palette[i].g = reader.U8(), palette[i].r = reader.U8();
      if (entrySize == 4) reader.U8();
    }
    if (!reader.Ok()) {
      error = kTruncatedOrDamaged;
      return false;
    }
    image.SetPalette(palette);
    paletteEnd = paletteAt + std::size_t{entries} * entrySize;
  }
  // A pixel offset from the file header wins. Icons place pixels right after the palette.
  const std::size_t pixelAt = layout.pixelOffset != 0 ? layout.pixelOffset : paletteEnd;
  if (pixelAt >= data.size()) {
    error = kTruncatedOrDamaged;
    return false;
  }
  const ByteSpan pixels = data.subspan(pixelAt);
  const bool rle = header.compression == kRle8 || header.compression == kRle4;
  if (!(rle ? ReadRleRows(pixels, header, image) : ReadPlainRows(pixels, header, image))) {
    error = kTruncatedOrDamaged;
    return false;
  }
  if (layout.iconMask && !rle) {
    // The AND mask follows the colour plane. Run-length icons are read without a mask.
    ReadIconMask(pixels.subspan(static_cast<std::size_t>(PlaneBytes(header, header.bpp))), header, image);
  }
  // A resolution of 0 pixels per metre falls back to the default DPI.
  image.SetXDPI(header.xPpm ? DpiFromPixelsPerMetre(header.xPpm) : CxImage::kDefaultDpi);
  image.SetYDPI(header.yPpm ? DpiFromPixelsPerMetre(header.yPpm) : CxImage::kDefaultDpi);
  return true;
}

std::optional<std::uint64_t> IconBitmapStoredBytes(ByteSpan entry) {
  ByteReader reader(entry);
  DibHeader header;
  std::string error;
  // A height below 2 cannot be halved into colour and mask rows.
  if (!ReadHeader(reader, header, error) || header.topDown || header.height < 2) return std::nullopt;
  if (header.compression != kRgb && header.compression != kBitFields && header.compression != kAlphaBitFields) {
    return std::nullopt;
  }
  header.height /= 2;  // the colour rows, then as many mask rows
  // For example, a 32×32 icon at 8 bits with a 40-byte header stores a height of 64. That gives 40
  // + 256×4 + 32×32 + 4×32 = 2216 bytes.
  return PaletteOffset(header) + std::uint64_t{PaletteEntries(header)} * PaletteEntryBytes(header) +
         PlaneBytes(header, header.bpp) + PlaneBytes(header, 1);
}

}  // namespace imagekit
