/*
 * Applies the batch settings to a picture in a fixed order: effects first, then resize, crop or
 * canvas, then the output codec options. The four-argument TransformPicture sizes against a full
 * size the caller passes, for a picture that was already shrunk on load to TransformTargetSize's
 * result. In target-file-size mode resizing is skipped, and FitTargetSizeSetting later fits the
 * encoded size to the limit, less any reserved bytes.
 */
#include "picture/picture_transform.h"

#include <string>

#include "imagekit/ops/flood_fill.h"
#include "imagekit/ops/mix.h"
#include "picture/image_effects.h"
#include "picture/image_type.h"
#include "picture/target_file_size.h"

namespace picture {
namespace {

// The transform's size rule on a `full`-sized picture, its crop or canvas, the output options.
void SizeAndOutputOptions(CxImage& image, const ResizeFlags& flags, const BatchSettings& settings,
                          imagekit::PictureSize full) {
  // Target-size mode skips resizing, but the output options below are still set.
  if (settings.useTargetSize == 0 && image.IsValid()) {
    CanvasRequest canvas = CanvasOf(settings);
    // Smart crop turns off the canvas.
    canvas.use = canvas.use && !flags.smartCrop;
    // The size rule is worked out on the full size rather than the current one, so a picture
    // loaded shrunk ends at the same size it would have reached from full size.
    ResizeCropOrCanvas(image, TransformResize(ResizeRequestOf(settings, flags), full.width, full.height), full.width,
                       full.height, flags.doNotEnlarge, canvas, settings.interpolation);
  }
  ApplyOutputOptions(image, settings);
}

}  // namespace

ResizeRequest ResizeRequestOf(const BatchSettings& settings, const ResizeFlags& flags) {
  ResizeRequest request;
  request.width = settings.resizeWidth;
  request.height = settings.resizeHeight;
  request.widthInPercent = settings.widthInPercent != 0;
  request.heightInPercent = settings.heightInPercent != 0;
  request.flags = flags;
  return request;
}

CanvasRequest CanvasOf(const BatchSettings& settings) {
  CanvasRequest canvas;
  canvas.use = settings.useCanvas != 0;
  canvas.width = settings.canvasWidth;
  canvas.height = settings.canvasHeight;
  const std::uint32_t colour = settings.canvasColor;
  // The lowest byte goes into the first field and the third byte into the third, with alpha 255:
  // 0x0000FF gives {0xFF, 0, 0, 255}.
  canvas.colour = RgbQuad{static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                          static_cast<std::uint8_t>((colour >> 16) & 0xFF), 255};
  return canvas;
}

void ApplyOutputOptions(CxImage& image, const BatchSettings& settings) {
  image.SetJpegQuality(settings.jpegQuality);
  image.SetCodecOption(settings.tiffCompression, imagekit::kFormatTiff);
  image.SetCodecOption(settings.gifCompression, imagekit::kFormatGif);
  image.SetCodecOption(settings.jpegOptions, imagekit::kFormatJpeg);
  image.SetCodecOption(settings.pngOptions, imagekit::kFormatPng);
  image.SetXDPI(settings.xDpi);
  image.SetYDPI(settings.yDpi);
}

void TransformPicture(CxImage& image, const ResizeFlags& flags, const BatchSettings& settings) {
  ApplyImageEffects(image, 1.0, 1.0, settings);
  SizeAndOutputOptions(image, flags, settings, imagekit::PictureSize{image.GetWidth(), image.GetHeight()});
}

void TransformPicture(CxImage& image, const ResizeFlags& flags, const BatchSettings& settings,
                      imagekit::PictureSize full) {
  ApplyImageEffects(image, 1.0, 1.0, settings);
  SizeAndOutputOptions(image, flags, settings, full);
}

imagekit::PictureSize TransformTargetSize(const ResizeFlags& flags, const BatchSettings& settings,
                                          imagekit::PictureSize full) {
  // Target-size mode, or effects that change the scale, leave the full size, so the load does not
  // shrink the picture.
  if (settings.useTargetSize != 0 || !EffectsKeepScale(settings)) return full;
  const NewPictureSize size = TransformResize(ResizeRequestOf(settings, flags), full.width, full.height);
  // When the rule would not resample, for example because doNotEnlarge holds back a growth, the
  // full size is kept.
  if (!WillResample(size, full.width, full.height, flags.doNotEnlarge)) return full;
  return imagekit::PictureSize{static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)};
}

void TransformForPreview(CxImage& image, const ResizeFlags& flags, const BatchSettings& settings) {
  ApplyImageEffects(image, 1.0, 1.0, settings);
  if (settings.useTargetSize == 0 && image.IsValid()) {
    const std::uint32_t width = image.GetWidth(), height = image.GetHeight();
    // The preview uses PreviewResize and never adds a canvas.
    ResizeCropOrCanvas(image, PreviewResize(ResizeRequestOf(settings, flags), width, height), width, height,
                       flags.doNotEnlarge, CanvasRequest{}, settings.interpolation);
  }
  ApplyOutputOptions(image, settings);
}

std::uint64_t TargetSizeLimit(const BatchSettings& settings) {
  // For example, 500 KB gives 512000 bytes; 0 means no limit.
  if (settings.useTargetSize == 0 || settings.targetSizeKB <= 0) return 0;
  return static_cast<std::uint64_t>(settings.targetSizeKB) * 1024;
}

void FitTargetSizeSetting(CxImage& image, const BatchSettings& settings, std::uint64_t reserved) {
  const std::uint64_t limit = TargetSizeLimit(settings);
  if (limit == 0) return;
  // Reserved bytes (such as an EXIF segment) come off the limit: 512000 less 1004 leaves 510996,
  // and a reservation at or above the limit leaves 1.
  FitToTargetFileSize(image, limit > reserved ? limit - reserved : 1, 60, settings.interpolation);
}

ImageFormat OutputImageType(std::wstring_view formatText, const std::filesystem::path& source) {
  // The first three characters become an extension, so "png" is looked up as ".png"; unknown text
  // falls back to the source's type, and an unwritable type falls back to JPEG.
  ImageFormat candidate = GetImageTypeFromPath(L"." + std::wstring(formatText.substr(0, 3)));
  if (candidate == imagekit::kFormatUnknown) candidate = ImageTypeOfFile(source);
  return IsWritableImageType(candidate) ? candidate : imagekit::kFormatJpeg;
}

CxImage OnWhite(const CxImage& picture) {
  CxImage white;
  // Flattens the picture onto a white 24-bit picture of the same size.
  white.Create(picture.GetWidth(), picture.GetHeight(), 24);
  imagekit::FloodFill(white, 0, 0, RgbQuad{255, 255, 255, 255}, 0, 255);
  imagekit::Mix(white, picture, imagekit::kMixCopyOpaque, 0, 0);
  return white;
}

}  // namespace picture
