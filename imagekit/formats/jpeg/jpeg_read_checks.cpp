/*
 * Small checks that the libjpeg decoder runs around its header read: a scan limit hooked on the
 * progress monitor, a size check against the file length, density conversion and the EXIF
 * orientation lookup.
 */
#include "imagekit/formats/jpeg/jpeg_read_checks.h"

#include <csetjmp>
#include <cstdio>

#include "imagekit/cut_file.h"
#include "imagekit/formats/jpeg/exif_orientation.h"
#include "imagekit/image.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

constexpr int kMaxScans = 500;

void CheckScanCount(j_common_ptr codec) {
  auto* decoder = reinterpret_cast<j_decompress_ptr>(codec);
  if (decoder->input_scan_number > kMaxScans) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(codec->err);
    // The jump lands at the caller's setjmp; damaged is not set here, so JpegReadError gives this
    // message rather than a truncation.
    std::snprintf(manager->message, sizeof manager->message, "too many scans");
    std::longjmp(manager->jump, 1);
  }
}

}  // namespace

void InstallScanLimit(jpeg_decompress_struct& decoder, JpegScanLimit& limit) {
  limit.base.progress_monitor = CheckScanCount;
  decoder.progress = &limit.base;
}

bool CheckJpegHeader(const jpeg_decompress_struct& decoder, std::uint64_t bytes, std::string& message) {
  if (!CheckImageSize(decoder.image_width, decoder.image_height, message)) return false;
  const std::uint64_t blocks = (std::uint64_t{decoder.image_width} + 7) / 8 * ((decoder.image_height + 7) / 8);
  // E.g. 4000 x 3000 has 500 x 375 = 187500 blocks and needs at least 23438 bytes.
  if (bytes * 8 < blocks) {
    message = kTruncatedOrDamaged;
    return false;
  }
  return true;
}

std::uint16_t JpegDensityToDpi(unsigned unit, unsigned density) {
  if (unit == 1) return static_cast<std::uint16_t>(density);
  // Per centimetre to per inch, rounded: 118 gives (29972 + 50) / 100 = 300.
  if (unit == 2) return static_cast<std::uint16_t>((density * 254u + 50) / 100);
  return CxImage::kDefaultDpi;
}

int JpegExifOrientation(j_decompress_ptr decoder) {
  for (jpeg_saved_marker_ptr marker = decoder->marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1) continue;
    const int orientation = ExifOrientationFromApp1({marker->data, marker->data_length});
    // The first APP1 that gives a nonzero orientation wins, as in the header reader.
    if (orientation != 0) return orientation;
  }
  return 0;
}

}  // namespace imagekit
