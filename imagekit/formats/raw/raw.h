// Camera RAW reader over LibRaw.
#pragma once

#include <libraw/libraw.h>

#include <memory>

#include "imagekit/codec.h"

namespace imagekit {

// Frees LibRaw's in-memory images.
struct ProcessedImageFree {
  void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

// A LibRaw data-error handler that stays silent: LibRaw reports damaged data on standard
// error by default, and the decode's result says it.
inline void IgnoreDataError(void*, const char*, int) {}

// A decoder with IgnoreDataError as its data-error handler.
std::unique_ptr<LibRaw> NewQuietDecoder();

// Develops the picture with the camera white balance at 8 bits per sample.
bool DecodeRaw(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error);

}  // namespace imagekit
