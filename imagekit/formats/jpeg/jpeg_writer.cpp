/*
 * Encodes the first frame of a CxImage list as a JFIF JPEG into memory. EncodeJpeg sets up the
 * error manager and a scratch row. WriteGuarded drives libjpeg inside a setjmp frame, and
 * libjpeg's memory destination allocates the output buffer. EncodeJpeg copies that buffer into
 * `out` on success and frees it on both paths. Grey images are written straight from their own
 * rows; other images are written through GetRgbRow into the scratch row.
 */
#include <cstdlib>

#include "imagekit/formats/jpeg/jpeg.h"
#include "imagekit/formats/jpeg/jpeg_error.h"

namespace imagekit {
namespace {

// Bits of the image's JPEG codec option: one requests progressive scans, the other optimised
// Huffman tables.
constexpr std::uint32_t kProgressive = 0x10;
constexpr std::uint32_t kOptimise = 0x08;

struct JpegWriteContext {
  const CxImage* image = nullptr;
  std::vector<std::uint8_t> samples;  // one row as written
  unsigned char* buffer = nullptr;    // allocated by libjpeg's memory destination
  unsigned long size = 0;
};

bool WriteGuarded(jpeg_compress_struct& encoder, JpegErrorManager& errors, JpegWriteContext& context) {
  if (setjmp(errors.jump)) return false;
  const CxImage& image = *context.image;
  jpeg_create_compress(&encoder);
  jpeg_mem_dest(&encoder, &context.buffer, &context.size);
  const bool grey = image.IsGrayScale();
  encoder.image_width = image.GetWidth();
  encoder.image_height = image.GetHeight();
  encoder.input_components = grey ? 1 : 3;
  encoder.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&encoder);
  // A quality of 0 means the kit's default, and values above 100 are clamped, so 150 is written as
  // 100.
  const int quality = image.GetJpegQuality() == 0 ? CxImage::kDefaultJpegQuality : image.GetJpegQuality();
  jpeg_set_quality(&encoder, quality > 100 ? 100 : quality, TRUE);
  const std::uint32_t options = image.GetCodecOption(kFormatJpeg);
  if (options & kProgressive) jpeg_simple_progression(&encoder);
  if (options & kOptimise) encoder.optimize_coding = TRUE;
  encoder.write_JFIF_header = TRUE;
  // Density unit 1 makes the X and Y densities dots per inch.
  encoder.density_unit = 1;
  encoder.X_density = image.GetXDPI();
  encoder.Y_density = image.GetYDPI();
  jpeg_start_compress(&encoder, TRUE);
  while (encoder.next_scanline < encoder.image_height) {
    const std::uint32_t y = encoder.next_scanline;
    JSAMPROW row = context.samples.data();
    if (grey) {
      // The cast is needed because jpeg_write_scanlines takes non-const rows.
      row = const_cast<JSAMPROW>(image.GetRow(y));
    } else {
      image.GetRgbRow(y, context.samples.data());
    }
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  return true;
}

}  // namespace

bool EncodeJpeg(std::span<const CxImage* const> frames, std::vector<std::uint8_t>& out, std::string& error) {
  JpegWriteContext context;
  context.image = frames[0];
  // Sized for three bytes per pixel, the RGB row that GetRgbRow fills.
  context.samples.resize(std::size_t{context.image->GetWidth()} * 3);
  jpeg_compress_struct encoder{};
  JpegErrorManager errors;
  encoder.err = UseJpegErrorManager(errors, false);
  const bool ok = WriteGuarded(encoder, errors, context);
  jpeg_destroy_compress(&encoder);
  if (ok) out.assign(context.buffer, context.buffer + context.size);
  // libjpeg may have allocated the buffer before a failure, so it is freed whether or not the
  // encoding succeeded.
  std::free(context.buffer);
  if (!ok) error = std::string("JPEG: ") + errors.message;
  return ok;
}

}  // namespace imagekit
