// Mixing one picture onto another: alpha blending, or copying its non-transparent pixels.
#pragma once

#include <cstdint>

#include "imagekit/image.h"

namespace imagekit {

// Operation numbers of Mix.
enum MixOperation : int {
  kMixCopyOpaque = 6,  // every source pixel that is not fully transparent replaces the picture's
  kMixAlphaBlend = 9,  // picture x (255 - a) / 255 + source x a / 255, a the source pixel's opacity
};

// Mixes `source` into `picture`: picture pixel (x, y), both counted from the bottom-left
// corner, meets source pixel (x + offsetX, y + offsetY). Picture pixels that meet no source
// pixel, or a fully transparent one, stay. The picture's alpha plane stays unless
// `mixAlpha`: then a copied pixel brings its opacity and a blended one lays its opacity
// over the picture's. False with the last error set for an empty picture or source or an
// unknown operation.
bool Mix(CxImage& picture, const CxImage& source, int operation, std::int32_t offsetX, std::int32_t offsetY,
         bool mixAlpha = false);

}  // namespace imagekit
