/*
 * Computes the converter's target size in two steps. ConverterBox fills in a missing side of the
 * requested box. ConverterResize then turns that box and the picture's size into the resampled
 * size and decides whether a smart crop follows.
 */
#include "shell/app/converter_size.h"

#include <utility>

#include "picture/size_arithmetic.h"

using picture::TruncToInt;

ConverterSizeBox ConverterBox(const ConverterSizeRequest& request, std::uint32_t pictureWidth,
                              std::uint32_t pictureHeight) {
  ConverterSizeBox box{request.width, request.height};
  const auto width = static_cast<std::int32_t>(pictureWidth);
  const auto height = static_cast<std::int32_t>(pictureHeight);
  // Example: a 200x0 request with aspect gives a 200x200 box; without aspect, a 640x480 picture
  // gives 200x480. Both sides zero leave width 0 and take the picture's height.
  if (box.width != 0 && box.height == 0) box.height = request.aspect ? box.width : height;
  else if (box.width == 0 && box.height != 0) box.width = request.aspect ? box.height : width;
  else if (box.width == 0 && box.height == 0) box.height = height;
  return box;
}

ConverterNewSize ConverterResize(const ConverterSizeRequest& request, ConverterSizeBox box, std::uint32_t pictureWidth,
                                 std::uint32_t pictureHeight) {
  const auto w0 = static_cast<float>(pictureWidth);
  const auto h0 = static_cast<float>(pictureHeight);
  float fw = static_cast<float>(box.width);
  float fh = static_cast<float>(box.height);
  // The box's sides are swapped when its orientation differs from the picture's: a 480x640
  // portrait picture with an 800x600 box uses 600x800.
  if (request.switchSides && ((h0 > w0 && fw > fh) || (h0 < w0 && fh > fw))) std::swap(fw, fh);

  ConverterNewSize size;
  size.boxWidth = fw;
  size.boxHeight = fh;
  if (!request.heightPriority) {
    size.width = TruncToInt(fw);
    // With aspect the other side follows the picture's ratio: 640x480 at width 200 gives height
    // trunc(480*200/640) = 150.
    size.height = request.aspect ? TruncToInt(h0 * fw / w0) : TruncToInt(fh);
  } else {
    size.height = TruncToInt(fh);
    size.width = request.aspect ? TruncToInt(w0 * fh / h0) : TruncToInt(fw);
  }
  size.smartCrop = request.smartCrop && fw >= 1.0f && fh >= 1.0f;
  if (size.smartCrop) {
    // The larger of the two scales is taken so the picture covers the box: 640x480 into 200x200
    // scales by 200/480 to 266x200, and the crop then cuts it to the box.
    if (fh / h0 > fw / w0) {
      size.height = TruncToInt(fh);
      size.width = TruncToInt(w0 * fh / h0);
    } else {
      size.width = TruncToInt(fw);
      size.height = TruncToInt(h0 * fw / w0);
    }
  }
  return size;
}
