#include "shell/app/picture_converter.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "imagekit/ops/shrink_on_load.h"
#include "picture/crop_canvas.h"
#include "picture/exif/source_exif.h"
#include "picture/image_effects.h"
#include "picture/image_type.h"
#include "picture/load_picture.h"
#include "picture/picture_file.h"
#include "picture/picture_resize.h"
#include "platform/text.h"
#include "shell/app/converter_size.h"

namespace {

ConverterSizeRequest SizeRequest(const ConverterOptions& options) {
  ConverterSizeRequest request;
  request.width = options.width;
  request.height = options.height;
  request.aspect = options.aspect;
  request.heightPriority = options.heightPriority;
  request.switchSides = options.switchSides;
  request.smartCrop = options.smartCrop;
  return request;
}

ConverterNewSize NewSizeFor(const ConverterOptions& options, imagekit::PictureSize picture) {
  const ConverterSizeRequest request = SizeRequest(options);
  return ConverterResize(request, ConverterBox(request, picture.width, picture.height), picture.width, picture.height);
}

// The resample runs unless "-notSmaller" holds it back, the size is the picture's own, or
// the kit would refuse a side below 1.
bool WillResample(const ConverterNewSize& size, imagekit::PictureSize picture, bool notSmaller) {
  if (size.width < 1 || size.height < 1) return false;
  const auto width = static_cast<std::int64_t>(picture.width);
  const auto height = static_cast<std::int64_t>(picture.height);
  if (notSmaller && (size.width >= width || size.height >= height)) return false;
  return size.width != width || size.height != height;
}

// Decodes with the code the name stands for. A picture about to shrink whose effects do not
// depend on its size in pixels is decoded smaller: when the effects can follow the resample,
// a JPEG or plain PNG goes row by row into it (the picture comes out at its new size), else
// a JPEG is decoded at a reduced scale. Formats the kit does not read go through the
// program's own loaders at full size.
bool Decode(CxImage& image, const std::filesystem::path& input, const ConverterOptions& options,
            const BatchSettings& settings, imagekit::PictureSize& fullSize) {
  const ImageFormat code = ImageTypeOfFile(input);
  if (picture::NeedsOwnLoader(code)) {
    if (!picture::LoadPictureFile(input, code, image, false)) return false;
    fullSize = {image.GetWidth(), image.GetHeight()};
    return true;
  }
  const bool mayShrink = EffectsKeepScale(settings);
  const auto target = [&](imagekit::PictureSize full) {
    const ConverterNewSize size = NewSizeFor(options, full);
    if (!mayShrink || !WillResample(size, full, options.notSmaller)) return full;
    return imagekit::PictureSize{static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)};
  };
  if (EffectsFollowResample(settings) &&
      picture::LoadPictureResampled(image, input, code, target, options.interpolation, fullSize)) {
    return true;
  }
  return imagekit::LoadForResample(image, input, code, target, &fullSize) && image.IsValid();
}

void WriteSizeSettings(const ConverterOptions& options, imagekit::PictureSize picture, BatchSettings& settings) {
  const ConverterSizeBox box = ConverterBox(SizeRequest(options), picture.width, picture.height);
  settings.smartCrop = options.smartCrop ? 1 : 0;
  settings.doNotEnlarge = options.notSmaller ? 1 : 0;
  settings.resizeWidth = box.width;
  settings.resizeHeight = box.height;
  settings.interpolation = options.interpolation;
  settings.canvasWidth = options.canvasWidth;
  settings.canvasHeight = options.canvasHeight;
  settings.useCanvas = options.canvasWidth >= 1 && options.canvasHeight >= 1 ? 1 : 0;
  const RgbQuad colour = options.canvasColour;
  settings.canvasColor = colour.r + colour.g * 256u + colour.b * 65536u;
}

void WriteEffectSettings(const ConverterOptions& options, BatchSettings& settings) {
  if (options.autoRotate) settings.autoRotate = 1;
  if (options.grayscale) settings.grayscale = 1;
  if (options.autoBalance) settings.normalizeColors = 1;
}

// Whether the pixels about to be written stand upright, so that the EXIF orientation no
// longer applies: the kit's JPEG decoder keeps the stored pixels and their orientation for
// the effects to turn, while the program's own loaders (HEIF, camera RAW) hand out pixels
// already turned.
bool PixelsUpright(const std::filesystem::path& input, const CxImage& decoded, const BatchSettings& settings) {
  if (picture::NeedsOwnLoader(ImageTypeOfFile(input)) || decoded.GetType() != imagekit::kFormatJpeg) return true;
  const std::int32_t orientation = decoded.GetExifOrientation();
  return settings.autoRotate != 0 && orientation >= 2 && orientation <= 8;
}

// The source's EXIF block follows it into a JPEG output; a source without one, or a failed
// rewrite, leaves the output as it was saved.
void CarryExifOver(const std::filesystem::path& input, const std::filesystem::path& output, bool pixelsUpright,
                   const BatchSettings& settings) {
  std::vector<std::uint8_t> exif;
  if (!picture::exif::ReadSourceExif(input, exif)) return;
  const std::uint32_t dpi = settings.xDpi != 0 ? settings.xDpi : 72;
  picture::exif::InjectExif(output, std::move(exif), dpi, pixelsUpright);
}

void SetOutputOptions(CxImage& image, const BatchSettings& settings) {
  image.SetJpegQuality(settings.jpegQuality);
  image.SetCodecOption(settings.tiffCompression, imagekit::kFormatTiff);
  image.SetCodecOption(settings.gifCompression, imagekit::kFormatGif);
  image.SetCodecOption(settings.jpegOptions, imagekit::kFormatJpeg);
  image.SetCodecOption(settings.pngOptions, imagekit::kFormatPng);
  image.SetXDPI(settings.xDpi);
  image.SetYDPI(settings.yDpi);
}

// Control characters of a path or message never break the one error line.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return text;
}

ConverterOutcome Failure(const std::filesystem::path& input, const std::string& reason) {
  return ConverterOutcome{false, OneLine("Cannot convert " + input.string() + ": " + reason)};
}

ConverterOutcome Convert(const ConverterOptions& options, BatchSettings& settings) {
  const std::filesystem::path input(platform::WideToUtf8(options.input));
  const std::filesystem::path output(platform::WideToUtf8(BuildConverterOutputPath(options.input, options)));
  if (input.empty()) return Failure(input, "no input picture was named");
  std::error_code error;
  if (std::filesystem::equivalent(input, output, error)) {
    return Failure(input, "the output " + output.string() + " is the input file itself");
  }

  CxImage image;
  imagekit::PictureSize full;
  WriteEffectSettings(options, settings);
  if (!Decode(image, input, options, settings, full)) return Failure(input, image.GetLastError());
  const bool pixelsUpright = PixelsUpright(input, image, settings);
  ApplyImageEffects(image, 1.0, 1.0, settings);
  // Effects that may turn the picture leave it at full scale: its size is the one to fit.
  if (!EffectsKeepScale(settings)) full = {image.GetWidth(), image.GetHeight()};
  WriteSizeSettings(options, full, settings);
  settings.widthInPercent = 0;
  settings.heightInPercent = 0;

  const ConverterNewSize size = NewSizeFor(options, full);
  if (WillResample(size, full, options.notSmaller)) {
    picture::ResamplePicture(image, size.width, size.height, settings.interpolation);
  }
  if (size.smartCrop) {
    picture::CropToBoxCentre(image, size.width, size.height, size.boxWidth, size.boxHeight);
  } else if (settings.useCanvas != 0) {
    picture::PlaceOnCanvas(image, settings.canvasWidth, settings.canvasHeight, options.canvasColour,
                           settings.interpolation);
  }
  SetOutputOptions(image, settings);

  std::string saveError;
  const ImageFormat outputCode = ImageTypeOfFile(output);
  if (!picture::SavePictureFile(image, output, outputCode, saveError)) return Failure(input, saveError);
  if (outputCode == imagekit::kFormatJpeg) CarryExifOver(input, output, pixelsUpright, settings);
  return ConverterOutcome{true, {}};
}

}  // namespace

ConverterOutcome ConvertPicture(const ConverterOptions& options, BatchSettings& settings) {
  try {
    return Convert(options, settings);
  } catch (const std::exception& exception) {
    return Failure(platform::WideToUtf8(options.input), exception.what());
  } catch (...) {
    return Failure(platform::WideToUtf8(options.input), "unexpected error");
  }
}
