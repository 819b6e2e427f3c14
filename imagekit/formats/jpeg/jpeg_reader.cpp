/*
 * Decodes an in-memory JPEG into a CxImage at full size or at 1/2, 1/4 or 1/8 scale. DecodeJpeg
 * checks the start-of-image bytes and tries the dedicated one-eighth decoder first. Otherwise it
 * runs libjpeg inside ReadGuarded, whose setjmp frame receives libjpeg's errors through the
 * JpegErrorManager. Objects with destructors live in a JpegReadContext owned by the caller, so a
 * longjmp out of libjpeg skips none of them. Grey output stays 8-bit, other colour spaces become
 * 24-bit, and CMYK or YCCK rows are converted to RGB one row at a time.
 */
#include <algorithm>
#include <cstdio>

#include "imagekit/formats/jpeg/jpeg.h"
#include "imagekit/formats/jpeg/jpeg_eighth_decoder.h"
#include "imagekit/formats/jpeg/jpeg_error.h"
#include "imagekit/formats/jpeg/jpeg_read_checks.h"

namespace imagekit {
namespace {

// Rows handed to libjpeg in each jpeg_read_scanlines call on the non-CMYK path; this also sizes
// the rows array.
constexpr std::uint32_t kRowsPerRead = 16;

// Objects with destructors used by the decoder; they live outside the setjmp frame.
struct JpegReadContext {
  CxImage* image = nullptr;
  std::string message;
  std::vector<std::uint8_t> cmyk;  // one row of CMYK samples
  JpegScanLimit limit{};
};

// Adobe CMYK JPEGs store inverted samples: 255 is no ink.
void CmykRowToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, std::uint32_t width, bool inverted) {
  for (std::uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    // Non-inverted samples are flipped so that ink and k both read 255 for no ink. Each channel is
    // then ink times k over 255, rounded: ink 255 and k 128 give (32640 + 127) / 255 = 128.
    const unsigned k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
  }
}

bool ReadGuarded(jpeg_decompress_struct& decoder, JpegErrorManager& errors, ByteSpan data, unsigned scale,
                 JpegReadContext& context) {
  // A longjmp from libjpeg's error handler lands here with a nonzero value, so any libjpeg failure
  // after this point returns false.
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&decoder);
  InstallScanLimit(decoder, context.limit);
  jpeg_mem_src(&decoder, data.data(), static_cast<unsigned long>(data.size()));
  // Keeps APP1 markers, up to 0xFFFF bytes each, so that JpegExifOrientation can read them once
  // the header is in.
  jpeg_save_markers(&decoder, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&decoder, TRUE);
  if (!CheckJpegHeader(decoder, data.size(), context.message)) return false;
  const bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
  const bool grey = decoder.jpeg_color_space == JCS_GRAYSCALE;
  // CMYK and YCCK both come out as four-channel CMYK for CmykRowToRgb; every colour space that is
  // not grey is requested as RGB.
  decoder.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
  decoder.scale_num = 1;
  decoder.scale_denom = scale;
  jpeg_start_decompress(&decoder);
  CxImage& image = *context.image;
  if (!image.Create(decoder.output_width, decoder.output_height, grey ? 8 : 24)) {
    context.message = image.GetLastError();
    return false;
  }
  // The saved markers are freed when decompression finishes.
  image.SetExifOrientation(JpegExifOrientation(&decoder));
  if (cmyk) context.cmyk.resize(std::size_t{decoder.output_width} * 4);
  JSAMPROW rows[kRowsPerRead];
  while (decoder.output_scanline < decoder.output_height) {
    const std::uint32_t first = decoder.output_scanline;
    if (cmyk) {
      rows[0] = context.cmyk.data();
      // A CMYK row is decoded into the scratch row, converted into image row `first`, and then the
      // loop moves on one row at a time.
      jpeg_read_scanlines(&decoder, rows, 1);
      CmykRowToRgb(context.cmyk.data(), image.GetRow(first), decoder.output_width, decoder.saw_Adobe_marker);
      continue;
    }
    // The last batch is shortened to the rows that remain; a height of 40 gives batches of 16, 16
    // and 8.
    const std::uint32_t count = std::min(kRowsPerRead, decoder.output_height - first);
    for (std::uint32_t i = 0; i < count; ++i) rows[i] = image.GetRow(first + i);
    jpeg_read_scanlines(&decoder, rows, count);
  }
  jpeg_finish_decompress(&decoder);
  image.SetXDPI(JpegDensityToDpi(decoder.density_unit, decoder.X_density));
  image.SetYDPI(JpegDensityToDpi(decoder.density_unit, decoder.Y_density));
  return true;
}

}  // namespace

bool DecodeJpeg(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error) {
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
    error = "JPEG: not a JPEG file";
    return false;
  }
  const unsigned scale = (request.jpegScale == 2 || request.jpegScale == 4 || request.jpegScale == 8)
                             ? request.jpegScale : 1;
  // At one eighth only the blocks' means are needed; files of other kinds take the full road.
  if (scale == 8 && DecodeJpegAtEighth(data, image)) return true;
  JpegReadContext context;
  context.image = &image;
  jpeg_decompress_struct decoder{};
  JpegErrorManager errors;
  decoder.err = UseJpegErrorManager(errors, true);
  const bool ok = ReadGuarded(decoder, errors, data, scale, context);
  jpeg_destroy_decompress(&decoder);
  if (!ok) {
    // A message set by the header check or by Create wins over libjpeg's own text, and the partly
    // filled image is destroyed.
    error = context.message.empty() ? JpegReadError(errors) : "JPEG: " + context.message;
    image.Destroy();
  }
  return ok;
}

}  // namespace imagekit
