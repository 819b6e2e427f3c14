/*
 * Decodes a whole PNG held in memory into a picture using libpng. The input is first cut at the
 * first chunk whose declared length runs past the end. Every libpng call then runs inside
 * ReadGuarded under setjmp, while all objects that have destructors live in PngReadContext.
 * Palette and grey pictures of 1 or 4 bits stay packed, 2-bit samples become one byte each, and
 * 16-bit samples are scaled to 8. Alpha channels are read into an interleaved buffer and split
 * into the picture and its alpha plane. On failure the libpng message becomes the error and the
 * picture is destroyed.
 */
#include <png.h>

#include <algorithm>
#include <csetjmp>

#include "imagekit/formats/png/png.h"
#include "imagekit/formats/png/png_errors.h"
#include "imagekit/image_limits.h"
#include "imagekit/resolution.h"

namespace imagekit {
namespace {

// Everything with a destructor lives here, outside the frame that calls setjmp.
struct PngReadContext {
  // The bytes libpng reads from, possibly shortened by WholeChunks; position counts the bytes
  // already handed out.
  ByteSpan data;
  std::size_t position = 0;
  CxImage* image = nullptr;
  std::string message;
  // Holds one row when the file is not interlaced, or every row when it is, because interlaced
  // passes return to earlier rows.
  std::vector<std::uint8_t> interleaved;  // grey or colour samples with alpha
  // One pointer per row, aimed either at the picture's own rows or into the interleaved buffer.
  std::vector<png_bytep> rows;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* context = static_cast<PngReadContext*>(png_get_io_ptr(png));
  // A request past the end stops libpng with kPngDataEnded, which PngReadError turns into the
  // truncated-or-damaged message.
  if (count > context->data.size() - context->position) png_error(png, kPngDataEnded);
  std::copy_n(context->data.data() + context->position, count, out);
  context->position += count;
}

void ReadPalette(png_structp png, png_infop info, CxImage& image) {
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  // The palette has 2^bpp entries: 16 for a 4-bit picture, 256 for an 8-bit one. Entries past the
  // file's PLTE count keep the default RgbQuad.
  std::vector<RgbQuad> palette(std::size_t{1} << image.GetBpp());
  for (int i = 0; i < count && static_cast<std::size_t>(i) < palette.size(); ++i)
    palette[i] = RgbQuad{colours[i].red, colours[i].green, colours[i].blue, 255};
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0 && alphas != nullptr) {
    int transparent = -1, clear = 0;
    for (int i = 0; i < alphaCount && static_cast<std::size_t>(i) < palette.size(); ++i) {
      palette[i].a = alphas[i];
      if (alphas[i] != 255) ++clear;
      if (alphas[i] == 0 && transparent < 0) transparent = i;
    }
    // One fully clear entry is the picture's transparent index, as in GIF.
    if (clear == 1 && transparent >= 0) {
      image.SetTransIndex(transparent);
      palette[transparent].a = 255;
    }
  }
  image.SetPalette(palette);
}

void ReadGreyKey(png_structp png, png_infop info, int bitDepth, CxImage& image) {
  png_bytep alphas = nullptr;
  int count = 0;
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, &alphas, &count, &key) != 0 && key != nullptr)
    image.SetTransIndex(bitDepth == 16 ? key->gray >> 8 : key->gray);
}

// Spreads one row of grey+alpha or RGB+alpha samples into the picture and its alpha plane.
void SpreadRow(const std::uint8_t* in, std::uint32_t y, unsigned channels, CxImage& image) {
  const unsigned colours = channels - 1;
  std::uint8_t* out = image.GetRow(y);
  std::uint8_t* alpha = image.GetAlphaRow(y);
  for (std::uint32_t x = 0; x < image.GetWidth(); ++x, in += channels) {
    std::copy_n(in, colours, out + std::size_t{x} * colours);
    alpha[x] = in[colours];
  }
}

void SetTwoBitGreyPalette(CxImage& image) {
  std::vector<RgbQuad> ramp(256);
  for (int i = 0; i < 4; ++i) {
    // The four levels are 0, 85, 170 and 255, for the 0..3 values that packing leaves in each
    // byte.
    const auto level = static_cast<std::uint8_t>(i * 85);
    ramp[i] = RgbQuad{level, level, level, 255};
  }
  image.SetPalette(ramp);
}

// Runs every libpng call; returns false after a libpng error. Holds no object with a destructor.
bool ReadGuarded(png_structp png, png_infop info, PngReadContext& context) {
  // libpng errors land back here through KeepPngError, with the message already stored in
  // context.message.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &context, ReadBytes);
  SetPngReadLimits(png);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
  if (!CheckImageSize(width, height, context.message)) return false;
  if (bitDepth == 16) png_set_scale_16(png);
  // The picture has no 2-bit form, so each 2-bit sample is unpacked to one byte and read as an
  // index into an 8-bit palette.
  if (bitDepth == 2) png_set_packing(png);
  const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
  const bool grey = colourType == PNG_COLOR_TYPE_GRAY;
  // Only RGB transparency becomes an alpha channel; grey keys become a transparent index, and
  // palette alphas are read into the palette.
  if (colourType == PNG_COLOR_TYPE_RGB && png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // Returns 7 for an Adam7 file and 1 otherwise; more than one pass changes how the alpha rows are
  // buffered.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const unsigned channels = png_get_channels(png, info);
  const bool withAlpha = channels == 2 || channels == 4;
  CxImage& image = *context.image;
  const bool greyAlpha = colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
  // Palette and grey kinds keep 1 or 4 bits and use 8 for everything else, including 2-bit, 16-bit
  // and grey+alpha. Colour is always 24.
  const unsigned bpp = (palette || grey || greyAlpha) ? (bitDepth == 1 || bitDepth == 4 ? bitDepth : 8) : 24;
  if (!image.Create(width, height, bpp)) {
    context.message = image.GetLastError();
    return false;
  }
  if (palette) ReadPalette(png, info, image);
  if (grey && bitDepth == 2) SetTwoBitGreyPalette(image);
  if (grey) ReadGreyKey(png, info, bitDepth, image);
  context.rows.resize(height);
  if (withAlpha) {
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Without interlacing every row pointer shares one row of space. Each row is split into the
    // picture before the next one is read.
    context.interleaved.resize(passes > 1 ? rowBytes * height : rowBytes);
    for (png_uint_32 y = 0; y < height; ++y)
      context.rows[y] = context.interleaved.data() + (passes > 1 ? rowBytes * y : 0);
  } else {
    // Without alpha, libpng writes straight into the picture's rows.
    for (png_uint_32 y = 0; y < height; ++y) context.rows[y] = image.GetRow(y);
  }
  if (withAlpha) image.AlphaCreate();
  if (withAlpha && passes == 1) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, context.rows[y], nullptr);
      SpreadRow(context.rows[y], y, channels, image);
    }
  } else {
    // Interlaced alpha files are read whole and split afterwards, since a row is only complete
    // after the last pass.
    png_read_image(png, context.rows.data());
    for (png_uint_32 y = 0; withAlpha && y < height; ++y) SpreadRow(context.rows[y], y, channels, image);
  }
  png_uint_32 xPpu = 0, yPpu = 0;
  int unit = 0;
  // Only a resolution given in pixels per metre is converted; any other unit leaves the picture's
  // DPI unchanged.
  if (png_get_pHYs(png, info, &xPpu, &yPpu, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
    image.SetXDPI(DpiFromPixelsPerMetre(xPpu));
    image.SetYDPI(DpiFromPixelsPerMetre(yPpu));
  }
  return true;
}

// The bytes up to the first chunk that declares more data than the file holds. libpng makes
// and clears a buffer of the declared size before it reads a chunk; cut there, it reports
// the truncation without that.
ByteSpan WholeChunks(ByteSpan data) {
  ByteReader reader(data);
  // The 8-byte signature is skipped; each chunk is then a 4-byte length, a 4-byte type, the data,
  // and a 4-byte CRC.
  reader.Skip(8);
  while (reader.Remaining() >= 8) {
    const std::size_t start = reader.Position();
    const std::uint64_t length = reader.U32Be();
    // Once the length has been read, the rest of the chunk is type + data + CRC, or length + 8
    // bytes. A 100-byte chunk with 50 bytes left is cut at its start. The 64-bit length keeps the
    // sum from overflowing.
    if (length + 8 > reader.Remaining()) return data.first(start);
    reader.Skip(static_cast<std::size_t>(length) + 8);
  }
  return data;
}

}  // namespace

bool DecodePng(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) {
    error = "PNG: not a PNG file";
    return false;
  }
  PngReadContext context;
  context.data = WholeChunks(data);
  context.image = &image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context.message, KeepPngError, IgnorePngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // When either libpng struct cannot be made, the message stays empty and PngReadError gives its
  // generic "cannot read" text.
  bool ok = info != nullptr && ReadGuarded(png, info, context);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    error = PngReadError(context.message);
    // A half-read picture is not left behind after an error.
    image.Destroy();
  }
  return ok;
}

}  // namespace imagekit
