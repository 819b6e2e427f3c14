#include "picture/thumbs/thumbnail_source.h"

#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/raw_preview.h"
#include "picture/image_type.h"
#include "picture/load_picture.h"
#include "picture/load_psd_image.h"

namespace thumbs {
namespace {

constexpr std::uint8_t kJpegThumbnailScale = 8;

bool LoadRawPreview(const std::filesystem::path& path, CxImage& image) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  return imagekit::ReadFileBytes(path, bytes, error) && imagekit::DecodeRawPreview(bytes, image, error);
}

bool Decode(const std::filesystem::path& path, ImageFormat code, CxImage& image, const std::atomic<bool>* cancel) {
  switch (code) {
    case imagekit::kFormatUnknown:
      return false;
    case imagekit::kFormatJpeg:
      image.SetJpegScale(kJpegThumbnailScale);
      return image.Load(path, imagekit::kFormatJpeg);
    case imagekit::kFormatRaw:
      return LoadRawPreview(path, image);  // the embedded preview only, never developed
    case picture::kFormatPsd:
      return LoadPsdImage(path, image, cancel);
    default:
      // Icons, HEIC, WebP and AVIF in their quick forms, the rest through the kit.
      return picture::LoadPictureFile(path, code, image, true, cancel);
  }
}

}  // namespace

bool DecodeThumbnailSource(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel) {
  if (Decode(path, ImageTypeOfFile(path), image, cancel) && image.IsValid() && image.GetWidth() != 0) return true;
  image.Destroy();
  return false;
}

}  // namespace thumbs
