/*
 * Streams a JPEG or PNG file straight into the row resampler, so the full-size picture is never
 * held, and moves the result into the caller's image only on success. Every early false leaves
 * `image` untouched, so the caller can fall back to a whole-picture load.
 */
#include "imagekit/ops/streamed_load.h"

#include <memory>
#include <optional>

#include "imagekit/formats/jpeg/jpeg_scaled_rows.h"
#include "imagekit/formats/png/png_rows.h"
#include "imagekit/ops/streamed_resample.h"

namespace imagekit {

bool LoadResampled(CxImage& image, const std::filesystem::path& path, ImageFormat format,
                   const TargetSizeFor& targetFor, int method, bool disableAveraging, PictureSize* fullSize) {
  std::optional<PictureSize> target;
  std::unique_ptr<RowSource> rows;
  if (format == kFormatJpeg) {
    rows = OpenScaledJpegRows(path, [&](std::uint32_t width, std::uint32_t height) {
      const PictureSize full{width, height};
      target = targetFor(full);
      // Called by the JPEG opener with the full size. A target equal to the full size keeps scale
      // 1, and the target is saved for the checks below.
      return *target == full ? 1u : JpegShrinkScale(full, *target);
    });
  } else if (format == kFormatPng) {
    rows = OpenPngRows(path);
    if (rows) target = targetFor({rows->Info().fullWidth, rows->Info().fullHeight});
  }
  if (!rows || !target) return false;
  const PictureSize full{rows->Info().fullWidth, rows->Info().fullHeight};
  if (*target == full) return false;
  CxImage resampled;
  if (!ResampleRows(*rows, target->width, target->height, method, disableAveraging, resampled)) return false;
  // As a decode: the options and source path stay; only a JPEG brings an orientation.
  image.Transfer(resampled);
  image.SetSourcePath(path);
  if (format == kFormatJpeg) image.SetExifOrientation(rows->Info().exifOrientation);
  image.SetLastError({});
  if (fullSize != nullptr) *fullSize = full;
  return true;
}

}  // namespace imagekit
