/*
 * Turns one job into a ThumbnailResult. The job's path, item and generation are copied first, so
 * even a failed result can be matched to its list item. The file is then decoded with the given
 * decoder, a size is chosen for the text, and the picture is shrunk onto white.
 */
#include "picture/thumbs/make_thumbnail.h"

#include <cstdio>

#include "imagekit/ops/thumbnail.h"
#include "picture/thumbs/header_size.h"
#include "platform/text.h"

namespace thumbs {

std::wstring ThumbnailSizeText(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel) {
  wchar_t text[64];
  // Three 32-bit numbers plus the fixed text stay well within 64 characters.
  std::swprintf(text, sizeof text / sizeof text[0], L"%u x %u  %u Bit", width, height, bitsPerPixel);
  return text;
}

std::unique_ptr<ThumbnailResult> MakeThumbnail(const ThumbJob& job, const ThumbnailDecoder& decode,
                                               const std::atomic<bool>* cancel) {
  auto result = std::make_unique<ThumbnailResult>();
  result->path = job.path;
  result->item = job.item;
  result->generation = job.generation;
  auto picture = std::make_unique<CxImage>();
  // The wide path is converted to UTF-8 for std::filesystem::path. A failed, invalid or zero-width
  // decode gives a result with no picture.
  if (!decode(std::filesystem::path(platform::WideToUtf8(job.path)), *picture, cancel) || !picture->IsValid() ||
      picture->GetWidth() == 0) {
    return result;
  }
  // A picture decoded smaller than it is (a JPEG at one eighth, a WebP 200 wide) is shown at
  // the size its header gives.
  std::uint32_t width = 0, height = 0;
  if (!ReadHeaderPictureSize(std::filesystem::path(platform::WideToUtf8(job.path)), width, height)) {
    width = picture->GetWidth();
    height = picture->GetHeight();
  }
  // Taken before imagekit::Thumbnail changes the picture in place, so the bit depth is the decoded
  // picture's.
  const std::wstring sizeText = ThumbnailSizeText(width, height, picture->GetBpp());
  // A failed shrink returns the result with neither picture nor size text.
  if (!imagekit::Thumbnail(*picture, kThumbWidth, kThumbHeight, RgbQuad{255, 255, 255, 255})) return result;
  result->sizeText = sizeText;
  result->image = std::move(picture);
  return result;
}

}  // namespace thumbs
