/*
 * Picks a reduced JPEG decode scale from the size the picture will be shrunk to and loads the file
 * with it. LoadForResample reads the bytes, peeks at the frame size, and sets that scale for this
 * one decode only.
 */
#include "imagekit/ops/shrink_on_load.h"

#include <string>
#include <utility>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/formats/jpeg/jpeg_frame_size.h"

namespace imagekit {
namespace {

// Rounds up: 1001 at scale 8 gives 126.
std::uint32_t ScaledSide(std::uint32_t side, unsigned scale) { return (side + scale - 1) / scale; }

}  // namespace

unsigned JpegShrinkScale(PictureSize source, PictureSize target) {
  // The largest scale is tried first, so the first that still covers the target wins. For example,
  // 4000 down to 800 fails at 8 (500) and takes 4 (1000).
  for (const unsigned scale : {8u, 4u, 2u}) {
    if (ScaledSide(source.width, scale) >= target.width && ScaledSide(source.height, scale) >= target.height) {
      return scale;
    }
  }
  return 1;
}

bool LoadForResample(CxImage& image, const std::filesystem::path& path, ImageFormat format,
                     const TargetSizeFor& targetFor, PictureSize* fullSize) {
  image.SetSourcePath(path);
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(path, bytes, error)) {
    image.SetLastError(error);
    return false;
  }
  PictureSize full;
  unsigned scale = 1;
  if (ReadJpegFrameSize(bytes, full.width, full.height)) scale = JpegShrinkScale(full, targetFor(full));
  const std::uint8_t requestedScale = image.GetJpegScale();
  // The caller's own scale is put back after the decode, whether or not the decode succeeded.
  image.SetJpegScale(static_cast<std::uint8_t>(scale));
  const bool loaded = image.DecodeAsOrAny(bytes, format);
  image.SetJpegScale(requestedScale);
  if (loaded && fullSize != nullptr) {
    // A picture that was not read as a JPEG (or at full scale) has its own size.
    *fullSize = scale > 1 && image.GetType() == kFormatJpeg ? full : PictureSize{image.GetWidth(), image.GetHeight()};
  }
  return loaded;
}

}  // namespace imagekit
