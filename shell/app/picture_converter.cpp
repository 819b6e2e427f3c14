#include "shell/app/picture_converter.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "imagekit/format_registry.h"
#include "imagekit/ops/shrink_on_load.h"
#include "picture/exif/source_exif.h"
#include "picture/image_effects.h"
#include "picture/image_type.h"
#include "picture/load_picture.h"
#include "picture/output_exif.h"
#include "picture/picture_file.h"
#include "picture/picture_resize.h"
#include "picture/picture_transform.h"
#include "picture/raw_log.h"
#include "picture/size_rules.h"
#include "platform/text.h"

namespace {

using picture::ConverterBox;
using picture::ConverterResize;
using picture::ConverterSizeBox;
using picture::ConverterSizeRequest;
using picture::WillResample;
using ConverterNewSize = picture::NewPictureSize;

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

// Decodes with the code the name stands for. A picture about to shrink whose effects do not
// depend on its size in pixels is decoded smaller: when the effects can follow the resample,
// a JPEG or plain PNG goes row by row into it (the picture comes out at its new size), else
// a JPEG is decoded at a reduced scale; a WebP is scaled by its decoder straight to the new
// size. Formats the kit does not read, and icons, go through the program's own loaders at
// full size.
bool Decode(CxImage& image, const std::filesystem::path& input, const ConverterOptions& options,
            const BatchSettings& settings, imagekit::PictureSize& fullSize) {
  const ImageFormat code = ImageTypeOfFile(input);
  const bool mayShrink = EffectsKeepScale(settings);
  const auto target = [&](imagekit::PictureSize full) {
    const ConverterNewSize size = NewSizeFor(options, full);
    if (!mayShrink || !WillResample(size, full.width, full.height, options.notSmaller)) return full;
    return imagekit::PictureSize{static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)};
  };
  if (code == picture::kFormatWebp && picture::LoadWebpShrunk(input, target, image, fullSize)) return true;
  // An icon gives its entry nearest 512 x 512 through the program's loader, as elsewhere.
  if (picture::NeedsOwnLoader(code) || code == imagekit::kFormatIco) {
    if (!picture::LoadPictureFile(input, code, image, false)) return false;
    fullSize = {image.GetWidth(), image.GetHeight()};
    return true;
  }
  if (EffectsFollowResample(settings) &&
      picture::LoadPictureResampled(image, input, code, target, options.interpolation, fullSize)) {
    return true;
  }
  if (!imagekit::LoadForResample(image, input, code, target, &fullSize) || !image.IsValid()) return false;
  // The name's format failed and another one read the file: kept, and said in the log.
  if (code != imagekit::kFormatUnknown && image.GetType() != code) {
    const imagekit::FormatCodec* codec = imagekit::FindCodec(image.GetType());
    WriteRawLog("converter '%s': not read as its name's format; read as %s", input.c_str(),
                codec != nullptr ? codec->name : "another format");
  }
  return true;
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
  // Found before a decode that may take long.
  const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
  if (!std::filesystem::is_directory(folder, error)) {
    return Failure(input, "the output folder " + folder.string() + " does not exist");
  }

  CxImage image;
  imagekit::PictureSize full;
  WriteEffectSettings(options, settings);
  if (!Decode(image, input, options, settings, full)) return Failure(input, image.GetLastError());
  const bool pixelsUpright = picture::PixelsUpright(ImageTypeOfFile(input), image, settings);
  ApplyImageEffects(image, 1.0, 1.0, settings);
  // Effects that may turn the picture leave it at full scale: its size is the one to fit.
  if (!EffectsKeepScale(settings)) full = {image.GetWidth(), image.GetHeight()};
  WriteSizeSettings(options, full, settings);
  settings.widthInPercent = 0;
  settings.heightInPercent = 0;

  picture::ResizeCropOrCanvas(image, NewSizeFor(options, full), full.width, full.height, options.notSmaller,
                              picture::CanvasOf(settings), settings.interpolation);
  picture::ApplyOutputOptions(image, settings);

  std::string saveError;
  const ImageFormat outputCode = ImageTypeOfFile(output);
  if (!picture::SavePictureFile(image, output, outputCode, saveError)) return Failure(input, saveError);
  std::vector<std::uint8_t> exif;
  if (outputCode == imagekit::kFormatJpeg && picture::exif::ReadSourceExif(input, exif)) {
    picture::CarryExifOver(std::move(exif), output, pixelsUpright, settings);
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
