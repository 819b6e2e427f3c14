/*
 * Turns size requests into a target NewPictureSize and applies it. ConverterBox fills a converter
 * request's missing side before ConverterResize runs, while TransformResize and PreviewResize
 * serve other request kinds. Each takes one side from the request and derives the other by the
 * picture's ratio when aspect is kept; CoverBox may then replace both for a smart crop.
 * ResizeCropOrCanvas resamples only when WillResample agrees, then finishes with a centred crop or
 * a canvas.
 */
#include "picture/size_rules.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "picture/crop_canvas.h"
#include "picture/picture_resize.h"
#include "picture/size_arithmetic.h"

namespace picture {
namespace {

// side x percent / 100 in 64 bits, clamped to the 32-bit range.
std::int32_t PercentOf(std::uint32_t side, std::int32_t percent) {
  // 3000 at 50 percent gives 1500; the 64-bit product cannot overflow before the clamp.
  const std::int64_t value = static_cast<std::int64_t>(side) * percent / 100;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// A portrait box for a portrait picture, a landscape box for a landscape one.
void TurnBoxToPicture(float& boxWidth, float& boxHeight, float w0, float h0) {
  // A 600x800 picture with a 1920x1080 box turns the box into 1080x1920.
  if ((h0 > w0 && boxWidth > boxHeight) || (h0 < w0 && boxHeight > boxWidth)) std::swap(boxWidth, boxHeight);
}

// The size that covers a boxWidth x boxHeight box with the picture's ratio.
void CoverBox(NewPictureSize& size, float w0, float h0) {
  // A box side below 1 turns smart crop off and keeps the size as already computed.
  size.smartCrop = size.boxWidth >= 1.0f && size.boxHeight >= 1.0f;
  if (!size.smartCrop) return;
  // Takes the larger scale so both sides reach the box: 400x300 into 200x200 gives 266x200.
  if (size.boxHeight / h0 > size.boxWidth / w0) {
    size.height = TruncToInt(size.boxHeight);
    size.width = TruncToInt(w0 * size.boxHeight / h0);
  } else {
    size.width = TruncToInt(size.boxWidth);
    size.height = TruncToInt(h0 * size.boxWidth / w0);
  }
}

}  // namespace

ConverterSizeBox ConverterBox(const ConverterSizeRequest& request, std::uint32_t pictureWidth,
                              std::uint32_t pictureHeight) {
  ConverterSizeBox box{request.width, request.height};
  const auto width = static_cast<std::int32_t>(pictureWidth);
  const auto height = static_cast<std::int32_t>(pictureHeight);
  // With only a width, the height copies it under aspect, else takes the picture's height. With
  // both zero, the height becomes the picture's and the width stays 0.
  if (box.width != 0 && box.height == 0) box.height = request.aspect ? box.width : height;
  else if (box.width == 0 && box.height != 0) box.width = request.aspect ? box.height : width;
  else if (box.width == 0 && box.height == 0) box.height = height;
  return box;
}

NewPictureSize ConverterResize(const ConverterSizeRequest& request, ConverterSizeBox box,
                               std::uint32_t pictureWidth, std::uint32_t pictureHeight) {
  const auto w0 = static_cast<float>(pictureWidth);
  const auto h0 = static_cast<float>(pictureHeight);
  float fw = static_cast<float>(box.width);
  float fh = static_cast<float>(box.height);
  if (request.switchSides) TurnBoxToPicture(fw, fh, w0, h0);

  NewPictureSize size;
  size.boxWidth = fw;
  size.boxHeight = fh;
  // Width leads unless heightPriority is set: a 400x300 picture with box width 200 under aspect
  // gives height 150.
  if (!request.heightPriority) {
    size.width = TruncToInt(fw);
    size.height = request.aspect ? TruncToInt(h0 * fw / w0) : TruncToInt(fh);
  } else {
    size.height = TruncToInt(fh);
    size.width = request.aspect ? TruncToInt(w0 * fh / h0) : TruncToInt(fw);
  }
  if (request.smartCrop) CoverBox(size, w0, h0);
  return size;
}

NewPictureSize TransformResize(const ResizeRequest& request, std::uint32_t pictureWidth,
                               std::uint32_t pictureHeight) {
  const auto w0 = static_cast<float>(pictureWidth);
  const auto h0 = static_cast<float>(pictureHeight);
  const ResizeFlags& flags = request.flags;
  NewPictureSize size;
  size.boxWidth = static_cast<float>(request.width);
  size.boxHeight = static_cast<float>(request.height);
  // A portrait picture with switchSides also lets the height lead.
  if (flags.heightPriority || (flags.switchSides && pictureHeight > pictureWidth)) {
    size.height = request.heightInPercent ? PercentOf(pictureHeight, request.height) : request.height;
    // A percent on the following side is scaled in float, while the leading side uses PercentOf's
    // integer division: 801 at 50 percent gives 400.
    if (request.widthInPercent) size.width = TruncToInt(w0 * size.boxWidth / 100);
    else size.width = flags.keepAspect ? TruncToInt(w0 * static_cast<float>(size.height) / h0) : request.width;
  } else {
    size.width = request.widthInPercent ? PercentOf(pictureWidth, request.width) : request.width;
    if (request.heightInPercent) size.height = TruncToInt(h0 * size.boxHeight / 100);
    else size.height = flags.keepAspect ? TruncToInt(h0 * static_cast<float>(size.width) / w0) : request.height;
  }
  if (flags.smartCrop) CoverBox(size, w0, h0);
  return size;
}

NewPictureSize PreviewResize(const ResizeRequest& request, std::uint32_t pictureWidth,
                             std::uint32_t pictureHeight) {
  const auto w0 = static_cast<float>(pictureWidth);
  const auto h0 = static_cast<float>(pictureHeight);
  NewPictureSize size;
  float fw = static_cast<float>(request.width);
  float fh = static_cast<float>(request.height);
  if (request.flags.switchSides) TurnBoxToPicture(fw, fh, w0, h0);
  size.boxWidth = fw;
  size.boxHeight = fh;
  const std::int32_t boxWidth = TruncToInt(fw);
  // Width always leads here, and the box is turned before either side is taken.
  size.width = request.widthInPercent ? PercentOf(pictureWidth, boxWidth) : boxWidth;
  if (request.heightInPercent) size.height = TruncToInt(h0 * fh / 100);
  else size.height = request.flags.keepAspect ? TruncToInt(h0 * static_cast<float>(size.width) / w0) : TruncToInt(fh);
  if (request.flags.smartCrop) CoverBox(size, w0, h0);
  return size;
}

bool WillResample(const NewPictureSize& size, std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                  bool doNotEnlarge) {
  // Zero or negative sides, such as a NaN request clamped to 0, never resample.
  if (size.width < 1 || size.height < 1) return false;
  const auto width = static_cast<std::int64_t>(pictureWidth);
  const auto height = static_cast<std::int64_t>(pictureHeight);
  // With doNotEnlarge, reaching either original side blocks resampling: 800x600 to 800x400 is left
  // alone.
  if (doNotEnlarge && (size.width >= width || size.height >= height)) return false;
  return size.width != width || size.height != height;
}

void ResizeCropOrCanvas(CxImage& image, const NewPictureSize& size, std::uint32_t fullWidth,
                        std::uint32_t fullHeight, bool doNotEnlarge, const CanvasRequest& canvas,
                        int interpolation) {
  if (WillResample(size, fullWidth, fullHeight, doNotEnlarge)) {
    ResamplePicture(image, size.width, size.height, interpolation);
  }
  // The crop runs even when resampling was skipped, and it rules out the canvas.
  if (size.smartCrop) {
    CropToBoxCentre(image, size.width, size.height, size.boxWidth, size.boxHeight);
  } else if (canvas.use && canvas.width >= 1 && canvas.height >= 1) {
    PlaceOnCanvas(image, canvas.width, canvas.height, canvas.colour, interpolation);
  }
}

}  // namespace picture
