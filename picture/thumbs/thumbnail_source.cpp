#include "picture/thumbs/thumbnail_source.h"

#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/formats/jpeg/jpeg_eighth_decoder.h"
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

// One eighth of the size with every block read as its mean: a 120 x 95 thumbnail shows no
// more. Files that decoder does not take go through the kit's scaled decode.
bool LoadJpegEighth(const std::filesystem::path& path, CxImage& image) {
  if (imagekit::DecodeJpegFileAtEighth(path, image, imagekit::EighthChroma::kBlockMeans)) {
    image.SetSourcePath(path);
    image.SetType(imagekit::kFormatJpeg);
    return true;
  }
  image.SetJpegScale(kJpegThumbnailScale);
  return image.Load(path, imagekit::kFormatJpeg);
}

bool Decode(const std::filesystem::path& path, ImageFormat code, CxImage& image, const std::atomic<bool>* cancel) {
  switch (code) {
    case imagekit::kFormatUnknown:
      return false;
    case imagekit::kFormatJpeg:
      return LoadJpegEighth(path, image);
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
