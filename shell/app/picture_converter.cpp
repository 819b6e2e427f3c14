#include "shell/app/picture_converter.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "imagekit/ops/shrink_on_load.h"
#include "picture/crop_canvas.h"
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

// Decodes with the code the name stands for; a JPEG that is about to shrink is decoded
// at a reduced scale when the effects do not depend on the picture's size in pixels. Formats
// the kit does not read go through the program's own loaders at full size.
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
  if (!Decode(image, input, options, settings, full)) return Failure(input, image.GetLastError());
  WriteSizeSettings(options, full, settings);
  ApplyImageEffects(image, 1.0, 1.0, settings);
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
  if (!picture::SavePictureFile(image, output, ImageTypeOfFile(output), saveError)) {
    return Failure(input, saveError);
  }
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
