// The picture converter's size rule: the box the options ask for and the size the picture
// is resampled to.
#pragma once

#include <cstdint>

struct ConverterSizeRequest {
  std::int32_t width = 0;   // "-w"
  std::int32_t height = 0;  // "-h"
  bool aspect = false;
  bool heightPriority = false;
  bool switchSides = false;
  bool smartCrop = false;
};

// The box: a zero side follows the other one with aspect, else the picture's own side;
// both zero give the picture's height and width 0 (which keeps the picture's size).
struct ConverterSizeBox {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct ConverterNewSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The box as used, after "-switchSides"; a smart crop cuts the picture to it.
  float boxWidth = 0;
  float boxHeight = 0;
  // The smart crop runs only with a box of at least one pixel a side.
  bool smartCrop = false;
};

ConverterSizeBox ConverterBox(const ConverterSizeRequest& request, std::uint32_t pictureWidth,
                              std::uint32_t pictureHeight);

// The size of a pictureWidth x pictureHeight picture for the box: the width decides unless
// height priority, the other side follows the picture's ratio with aspect; a smart crop
// takes the size that covers the box.
ConverterNewSize ConverterResize(const ConverterSizeRequest& request, ConverterSizeBox box, std::uint32_t pictureWidth,
                                 std::uint32_t pictureHeight);
