// The size rules of the picture roads: the size a picture is resampled to for the command-line
// converter, the window's transform and its preview, and the crop or canvas that follows.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace picture {

// The size a picture is resampled to, and the box a smart crop cuts it to.
struct NewPictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  float boxWidth = 0;
  float boxHeight = 0;
  // The crop runs only with a box of at least one pixel a side.
  bool smartCrop = false;
};

// The converter's options.
struct ConverterSizeRequest {
  std::int32_t width = 0;   // "-w"
  std::int32_t height = 0;  // "-h"
  bool aspect = false;
  bool heightPriority = false;
  bool switchSides = false;
  bool smartCrop = false;
};

// The converter's box: a zero side follows the other one with aspect, else the picture's own
// side; both zero give the picture's height and width 0 (which keeps the picture's size).
struct ConverterSizeBox {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

ConverterSizeBox ConverterBox(const ConverterSizeRequest& request, std::uint32_t pictureWidth,
                              std::uint32_t pictureHeight);

// The converter's size for the box: "-switchSides" turns the box to the picture, the width
// decides unless height priority, the other side follows the picture's ratio with aspect; a
// smart crop takes the size that covers the box.
NewPictureSize ConverterResize(const ConverterSizeRequest& request, ConverterSizeBox box,
                               std::uint32_t pictureWidth, std::uint32_t pictureHeight);

// The resize page's switches.
struct ResizeFlags {
  bool keepAspect = false;
  bool switchSides = false;
  bool heightPriority = false;
  bool smartCrop = false;
  bool doNotEnlarge = false;
};

// The window's size request: pixels, or percent of the picture's side.
struct ResizeRequest {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool widthInPercent = false;
  bool heightInPercent = false;
  ResizeFlags flags;
};

// The window's transform: the height decides with height priority, or with switched sides on
// a portrait picture; a side kept in aspect follows the other side's new size.
NewPictureSize TransformResize(const ResizeRequest& request, std::uint32_t pictureWidth,
                               std::uint32_t pictureHeight);

// The window's preview: switched sides turn the box to the picture, then the width decides.
NewPictureSize PreviewResize(const ResizeRequest& request, std::uint32_t pictureWidth,
                             std::uint32_t pictureHeight);

// Whether the resample runs for a picture of the given size: not when do-not-enlarge holds it
// back (a side that would not shrink), not to its own size, not to a side below 1.
bool WillResample(const NewPictureSize& size, std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                  bool doNotEnlarge);

// The canvas step: used only when asked for and both sides are at least 1.
struct CanvasRequest {
  bool use = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  RgbQuad colour{255, 255, 255, 255};
};

// Resamples to `size` when WillResample says so for the picture's size before any reduced
// decode (`fullWidth` x `fullHeight`), then crops to the box or, without a crop, puts the
// picture on the canvas.
void ResizeCropOrCanvas(CxImage& image, const NewPictureSize& size, std::uint32_t fullWidth,
                        std::uint32_t fullHeight, bool doNotEnlarge, const CanvasRequest& canvas,
                        int interpolation);

}  // namespace picture
