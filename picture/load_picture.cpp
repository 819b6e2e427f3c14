/*
 * Routes each format code to its loader: the program's own loaders for HEIF, AVIF, icons, PSD,
 * camera RAW and WebP, and the kit for every other code. LoadPictureFile judges every result in
 * one place, so a loader that reports success with no pixels still fails. WebP goes through an
 * outside decoder whose PNM output LoadConvertedPicture reads back. LoadWebpShrunk reads only the
 * header's size, asks the caller for a target and decodes straight at it.
 */
#include "picture/load_picture.h"

#include "picture/avif_decoder.h"
#include "picture/converted_picture.h"
#include "picture/heif_loader.h"
#include "picture/image_type.h"
#include "picture/load_icon_image.h"
#include "picture/load_psd_image.h"
#include "picture/raw_picture.h"
#include "picture/thumbs/header_size.h"
#include "picture/webp_codec.h"

namespace picture {
namespace {

// A thumbnail's WebP comes 200 pixels wide.
constexpr imagekit::PictureSize kWebpThumbnail{200, 0};

bool LoadWebp(const std::filesystem::path& path, CxImage& image, imagekit::PictureSize scaled,
              const std::atomic<bool>* cancel) {
  const PictureWorkFolder work;
  std::string error;
  const std::filesystem::path pixels = DecodeWebp(path, work, scaled, error, cancel);
  return LoadConvertedPicture(pixels, imagekit::kFormatPnm, error, image);
}

bool LoadWithKit(const std::filesystem::path& path, ImageFormat code, CxImage& image) {
  // A Load that reports success but leaves no valid image is treated as a failure and emptied.
  if (image.Load(path, code) && image.IsValid()) return true;
  image.Destroy();
  return false;
}

}  // namespace

bool NeedsOwnLoader(ImageFormat code) {
  return code == kFormatHeif || code == kFormatWebp || code == kFormatPsd || code == kFormatAvif;
}

bool LoadPictureFile(const std::filesystem::path& path, ImageFormat code, CxImage& image, bool quick,
                     const std::atomic<bool>* cancel) {
  bool loaded = false;
  switch (code) {
    case kFormatHeif:
      loaded = heif2image(path, image, quick, cancel);
      break;
    case kFormatAvif:
      loaded = LoadAvifImage(path, image, quick, cancel);
      break;
    case imagekit::kFormatIco:
      loaded = LoadIconImage(path, image);
      break;
    case kFormatPsd:
      loaded = LoadPsdImage(path, image);
      break;
    case imagekit::kFormatRaw:
      loaded = raw2image(path, image, quick);
      break;
    case kFormatWebp:
      // The quick form asks for 200 pixels across with a height of 0; otherwise an empty size is
      // passed.
      loaded = LoadWebp(path, image, quick ? kWebpThumbnail : imagekit::PictureSize{}, cancel);
      break;
    default:
      loaded = LoadWithKit(path, code, image);
      break;
  }
  // A loader's true counts only with a valid image of nonzero width.
  if (loaded && image.IsValid() && image.GetWidth() != 0) return true;
  // Destroy runs only when something valid is left behind.
  if (image.IsValid()) image.Destroy();
  return false;
}

bool LoadWebpShrunk(const std::filesystem::path& path, const imagekit::TargetSizeFor& targetFor, CxImage& image,
                    imagekit::PictureSize& fullSize) {
  imagekit::PictureSize full;
  if (!thumbs::ReadHeaderPictureSize(path, full.width, full.height)) return false;
  const imagekit::PictureSize target = targetFor(full);
  // The target must be nonzero and smaller on both sides: for 4000 x 3000, a target of 2000 x 1500
  // passes while 2000 x 3000 fails.
  if (target.width == 0 || target.height == 0 || target.width >= full.width || target.height >= full.height) {
    return false;
  }
  // Decoding into a separate image keeps the caller's picture unchanged when the decode fails;
  // Transfer moves the result in only on success.
  CxImage shrunk;
  if (!LoadWebp(path, shrunk, target, nullptr) || !shrunk.IsValid()) return false;
  image.Transfer(shrunk);
  image.SetSourcePath(path);
  // fullSize is written only when the shrunk decode succeeds.
  fullSize = full;
  return true;
}

}  // namespace picture
