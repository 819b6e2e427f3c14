#include "picture/thumbs/make_thumbnail.h"

#include <cstdio>

#include "imagekit/ops/thumbnail.h"
#include "platform/text.h"

namespace thumbs {

std::wstring ThumbnailSizeText(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel) {
  wchar_t text[64];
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
  if (!decode(std::filesystem::path(platform::WideToUtf8(job.path)), *picture, cancel) || !picture->IsValid() ||
      picture->GetWidth() == 0) {
    return result;
  }
  const std::wstring sizeText = ThumbnailSizeText(picture->GetWidth(), picture->GetHeight(), picture->GetBpp());
  if (!imagekit::Thumbnail(*picture, kThumbWidth, kThumbHeight, RgbQuad{255, 255, 255, 255})) return result;
  result->sizeText = sizeText;
  result->image = std::move(picture);
  return result;
}

}  // namespace thumbs
