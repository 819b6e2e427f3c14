/*
 * Makes one strip cell's picture. The file is decoded small, its shown size is taken from the
 * header where possible, and its box is fitted from the full size. The picture is then resampled
 * nearest-neighbour into that box. Item, generation and the empty box are set first, so a failed
 * decode still reaches its cell.
 */
#include "picture/thumbs/strip_picture.h"

#include "imagekit/ops/resample.h"
#include "imagekit/ops/shrink_on_load.h"
#include "picture/image_type.h"
#include "picture/load_picture.h"
#include "picture/thumbs/header_size.h"
#include "picture/thumbs/thumbnail_source.h"
#include "platform/text.h"

namespace thumbs {
namespace {

bool DecodeStripSource(const std::filesystem::path& path, StripBox box, CxImage& image, imagekit::PictureSize& full,
                       const std::atomic<bool>* stop) {
  const ImageFormat code = ImageTypeOfFile(path);
  // An unknown type ends the decode, and the result stays undecoded.
  if (code == imagekit::kFormatUnknown) return false;
  // The quick forms of the file list (a camera file's preview, a HEIF's own thumbnail, a WebP
  // 200 wide); a stop ends a running converter.
  if (picture::NeedsOwnLoader(code) || code == imagekit::kFormatIco || code == imagekit::kFormatRaw) {
    // These sources carry no target size, so the decoded size stands in as the full size.
    if (!DecodeThumbnailSource(path, image, stop)) return false;
    full = {image.GetWidth(), image.GetHeight()};
    return true;
  }
  // LoadForResample calls this with the full size to get the box, at least 1 x 1.
  const auto target = [box](imagekit::PictureSize size) {
    const StripBox fitted = FitCellBox(box, size.width, size.height);
    return imagekit::PictureSize{static_cast<std::uint32_t>(std::max(fitted.width, 1)),
                                 static_cast<std::uint32_t>(std::max(fitted.height, 1))};
  };
  // full is filled by LoadForResample through the pointer.
  return imagekit::LoadForResample(image, path, code, target, &full) && image.IsValid();
}

}  // namespace

std::unique_ptr<StripPicture> MakeStripPicture(const ThumbJob& job, StripBox emptyBox, const std::atomic<bool>* stop) {
  auto result = std::make_unique<StripPicture>();
  result->item = job.item;
  result->generation = job.generation;
  result->box = emptyBox;
  imagekit::PictureSize full;
  CxImage image;
  if (!DecodeStripSource(std::filesystem::path(platform::WideToUtf8(job.path)), emptyBox, image, full, stop) ||
      full.width == 0 || full.height == 0) {
    return result;
  }
  result->decoded = true;
  const std::filesystem::path path(platform::WideToUtf8(job.path));
  // The header's size is the one shown; the box below is fitted to the decoded full size.
  if (!ReadHeaderPictureSize(path, result->width, result->height)) {
    result->width = full.width;
    result->height = full.height;
  }
  result->bitsPerPixel = image.GetBpp();
  result->box = FitCellBox(emptyBox, full.width, full.height);
  // A zero box side skips the resample, leaving decoded true but no picture.
  if (result->box.width > 0 && result->box.height > 0 &&
      imagekit::Resample(image, result->box.width, result->box.height, imagekit::kResampleNearest)) {
    result->picture = std::move(image);
  }
  return result;
}

}  // namespace thumbs
