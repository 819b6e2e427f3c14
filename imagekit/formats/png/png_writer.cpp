/*
 * Encodes the first frame as PNG with libpng. PrepareRows runs first and outside setjmp. It picks
 * the colour type and builds every row pointer, palette and alpha table, and it converts samples
 * only when the picture's own rows cannot be written as they stand. WriteGuarded then runs every
 * libpng call under setjmp and appends the output through WriteBytes. All buffers live in
 * PngWriteContext so no destructor is skipped by a longjmp.
 */
#include <png.h>

#include <algorithm>
#include <csetjmp>

#include "imagekit/formats/png/png.h"
#include "imagekit/formats/png/png_errors.h"
#include "imagekit/resolution.h"

namespace imagekit {
namespace {

struct PngWriteContext {
  const CxImage* image = nullptr;
  std::vector<std::uint8_t>* out = nullptr;
  std::string message;
  // Filled only for grey+alpha and colour+alpha pictures, and for pictures converted through
  // GetRgbRow.
  std::vector<std::uint8_t> samples;  // the rows as written, when they differ from the picture's
  std::vector<png_bytep> rows;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
};

void WriteBytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto* out = static_cast<PngWriteContext*>(png_get_io_ptr(png))->out;
  bool stored = true;
  try {
    // Each block libpng produces is appended to the caller's vector.
    out->insert(out->end(), bytes, bytes + count);
  } catch (...) {
    stored = false;  // no exception may cross libpng's frames
  }
  if (!stored) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

// Picks the PNG colour type and lays out the rows for it, outside the setjmp frame.
int PrepareRows(PngWriteContext& context) {
  const CxImage& image = *context.image;
  const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
  const bool alpha = image.AlphaIsValid();
  context.rows.resize(height);
  // Palette output is used for colour pictures of 8 bits or fewer, and for grey ones that have a
  // transparent index, provided there is no alpha plane. The bit depth is then the picture's own
  // bpp.
  if (!alpha && image.GetBpp() <= 8 && (!image.IsGrayScale() || image.GetTransIndex() >= 0)) {
    int lastAlpha = -1;
    for (std::size_t i = 0; i < image.GetPalette().size(); ++i) {
      RgbQuad colour = image.GetPalette()[i];
      // The transparent index is written fully clear whatever its stored alpha.
      if (static_cast<int>(i) == image.GetTransIndex()) colour.a = 0;
      context.palette.push_back(png_color{colour.r, colour.g, colour.b});
      context.paletteAlpha.push_back(colour.a);
      if (colour.a != 255) lastAlpha = static_cast<int>(i);
    }
    // tRNS is trimmed after its last non-opaque entry. Alphas {255, 0, 255, 255} leave two
    // entries; a palette that is fully opaque leaves none, so no tRNS is written.
    context.paletteAlpha.resize(static_cast<std::size_t>(lastAlpha + 1));
    for (std::uint32_t y = 0; y < height; ++y) context.rows[y] = const_cast<png_bytep>(image.GetRow(y));
    return PNG_COLOR_TYPE_PALETTE;
  }
  if (!alpha && image.IsGrayScale()) {
    for (std::uint32_t y = 0; y < height; ++y) context.rows[y] = const_cast<png_bytep>(image.GetRow(y));
    return PNG_COLOR_TYPE_GRAY;
  }
  // The picture's own rows are R, G, B samples already: written as they stand.
  if (!alpha && image.GetBpp() == 24) {
    for (std::uint32_t y = 0; y < height; ++y) context.rows[y] = const_cast<png_bytep>(image.GetRow(y));
    return PNG_COLOR_TYPE_RGB;
  }
  const bool grey = image.IsGrayScale();
  const unsigned channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
  const std::size_t rowBytes = std::size_t{width} * channels;
  context.samples.resize(rowBytes * height);
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = context.samples.data() + rowBytes * y;
    context.rows[y] = row;
    image.GetRgbRow(y, rgb.data());
    for (std::uint32_t x = 0; x < width; ++x, row += channels) {
      if (grey) {
        // A grey picture takes its sample from the red component of the expanded row.
        row[0] = rgb[3 * std::size_t{x}];
      } else {
        std::copy_n(rgb.data() + 3 * std::size_t{x}, 3, row);
      }
      // The alpha byte always goes last: index 1 for grey+alpha, index 3 for RGBA.
      if (alpha) row[channels - 1] = image.GetAlphaRow(y)[x];
    }
  }
  if (grey) return alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
  return alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
}

bool WriteGuarded(png_structp png, png_infop info, PngWriteContext& context, int colourType) {
  if (setjmp(png_jmpbuf(png))) return false;
  const CxImage& image = *context.image;
  png_set_write_fn(png, &context, WriteBytes, FlushNothing);
  // Only palette output keeps the picture's bpp; every other type is written at 8 bits per sample.
  const int bitDepth = colourType == PNG_COLOR_TYPE_PALETTE ? static_cast<int>(image.GetBpp()) : 8;
  const int interlace = image.GetCodecOption(kFormatPng) == 1 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  png_set_IHDR(png, info, image.GetWidth(), image.GetHeight(), bitDepth, colourType, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, context.palette.data(), static_cast<int>(context.palette.size()));
    if (!context.paletteAlpha.empty())
      png_set_tRNS(png, info, context.paletteAlpha.data(), static_cast<int>(context.paletteAlpha.size()), nullptr);
  }
  // The picture's DPI is always stored as a pHYs chunk in pixels per metre.
  png_set_pHYs(png, info, PixelsPerMetreFromDpi(image.GetXDPI()), PixelsPerMetreFromDpi(image.GetYDPI()),
               PNG_RESOLUTION_METER);
  png_write_info(png, info);
  png_write_image(png, context.rows.data());
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error) {
  PngWriteContext context;
  context.image = frames[0];
  context.out = &out;
  const int colourType = PrepareRows(context);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context.message, KeepPngError, IgnorePngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr && WriteGuarded(png, info, context, colourType);
  png_destroy_write_struct(&png, &info);
  // An empty message, for example when a struct could not be made, gives the generic "cannot
  // write" text.
  if (!ok) error = "PNG: " + (context.message.empty() ? std::string("cannot write the file") : context.message);
  return ok;
}

}  // namespace imagekit
