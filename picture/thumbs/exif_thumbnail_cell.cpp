/*
 * Builds the file list's thumbnail cell from a JPEG's EXIF thumbnail, using one open stream for
 * both the main picture's size and the thumbnail. The thumbnail is resampled to the size
 * PlaceExifThumbnail gives, then expanded with white margins to the full cell. On any failure the
 * cell stays empty, though the picture size may already be set.
 */
#include "picture/thumbs/exif_thumbnail_cell.h"

#include <algorithm>
#include <fstream>

#include "imagekit/ops/crop.h"
#include "imagekit/ops/resample.h"
#include "picture/exif/exif_thumbnail.h"
#include "picture/thumbs/thumbnail_job.h"

namespace thumbs {

CellPlacement PlaceExifThumbnail(std::uint32_t width, std::uint32_t height) {
  // MakeExifThumbnailCell calls this only with a nonzero width.
  const float ratio = static_cast<float>(height) / static_cast<float>(width);
  CellPlacement placement;
  // Example: a 160 x 120 thumbnail has r = 0.75, below 95/120, so it becomes 120 x 90 with y = 2.
  if (ratio > static_cast<float>(kThumbHeight) / static_cast<float>(kThumbWidth)) {
    // Example: 120 x 160 has r = 1.333, so 95 / 1.333 = 71.25 gives 71 x 95 with x = 24.
    placement.width = std::max(1, static_cast<int>(static_cast<float>(kThumbHeight) / ratio));
    placement.height = kThumbHeight;
    placement.x = (kThumbWidth - placement.width) / 2;
  } else {
    placement.width = kThumbWidth;
    placement.height = std::max(1, static_cast<int>(ratio * static_cast<float>(kThumbWidth)));
    placement.y = (kThumbHeight - placement.height) / 2;
  }
  return placement;
}

ExifThumbnailCell MakeExifThumbnailCell(const std::filesystem::path& path) {
  ExifThumbnailCell result;
  std::ifstream file(path, std::ios::binary);
  if (!file) return result;
  // The size is stored before the thumbnail is read, so it is returned even when there is no
  // thumbnail.
  result.pictureSize = picture::exif::GetJpegImageSize(file);
  picture::exif::ExifThumbnailInfo info;
  if (!picture::exif::ReadExifThumbnailBitmap(file, info) || info.width == 0) return result;
  const CellPlacement place = PlaceExifThumbnail(info.width, info.height);
  CxImage& thumbnail = info.bitmap;
  // The margins are x on the left, y on the top and the remainders on the right and bottom, so the
  // cell ends exactly kThumbWidth x kThumbHeight.
  if (!imagekit::Resample2(thumbnail, place.width, place.height, imagekit::kInterpolationBilinear) ||
      !imagekit::Expand(thumbnail, static_cast<std::uint32_t>(place.x), static_cast<std::uint32_t>(place.y),
                        static_cast<std::uint32_t>(kThumbWidth - place.width - place.x),
                        static_cast<std::uint32_t>(kThumbHeight - place.height - place.y),
                        kOpaqueWhite)) {
    return result;
  }
  result.cell = std::move(thumbnail);
  return result;
}

}  // namespace thumbs
