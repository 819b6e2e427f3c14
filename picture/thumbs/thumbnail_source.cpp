#include "picture/thumbs/thumbnail_source.h"

#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/raw_preview.h"
#include "picture/avif_decoder.h"
#include "picture/converted_picture.h"
#include "picture/heif_loader.h"
#include "picture/image_type.h"
#include "picture/load_icon_image.h"
#include "picture/load_psd_image.h"
#include "picture/webp_codec.h"

namespace thumbs {
namespace {

constexpr std::uint8_t kJpegThumbnailScale = 8;

bool LoadRawPreview(const std::filesystem::path& path, CxImage& image) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  return imagekit::ReadFileBytes(path, bytes, error) && imagekit::DecodeRawPreview(bytes, image, error);
}

// WebP and AVIF: the converter writes a PNG into a private work folder, removed afterwards.
template <typename Convert>
bool LoadThroughPng(Convert convert, CxImage& image) {
  const picture::PictureWorkFolder work;
  std::string error;
  const std::filesystem::path png = convert(work, error);
  return !png.empty() && picture::LoadConvertedPicture(png, imagekit::kFormatPng, error, image);
}

bool Decode(const std::filesystem::path& path, ImageFormat code, CxImage& image, const std::atomic<bool>* cancel) {
  switch (code) {
    case imagekit::kFormatUnknown:
      return false;
    case imagekit::kFormatJpeg:
      image.SetJpegScale(kJpegThumbnailScale);
      return image.Load(path, imagekit::kFormatJpeg);
    case imagekit::kFormatIco:
      return LoadIconImage(path, image);
    case imagekit::kFormatRaw:
      return LoadRawPreview(path, image);
    case picture::kFormatHeif:
      return heif2image(path, image, true, cancel);
    case picture::kFormatWebp:
      return LoadThroughPng(
          [&](const picture::PictureWorkFolder& work, std::string& error) {
            return DecodeWebp(path, work, true, error, cancel);
          },
          image);
    case picture::kFormatAvif:
      return LoadThroughPng(
          [&](const picture::PictureWorkFolder& work, std::string& error) {
            return DecodeAvif(path, work, error, cancel);
          },
          image);
    case picture::kFormatPsd:
      return LoadPsdImage(path, image, cancel);
    default:
      return image.Load(path, code);
  }
}

}  // namespace

bool DecodeThumbnailSource(const std::filesystem::path& path, CxImage& image, const std::atomic<bool>* cancel) {
  if (Decode(path, ImageTypeOfFile(path), image, cancel) && image.IsValid() && image.GetWidth() != 0) return true;
  image.Destroy();
  return false;
}

}  // namespace thumbs
