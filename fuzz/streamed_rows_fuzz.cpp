// libFuzzer target for the row-by-row readers and the resample they feed: the input, as a
// file, read as a JPEG at every reduced scale and as a PNG, each towards a small picture.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "imagekit/ops/sampling_methods.h"
#include "imagekit/ops/streamed_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("streamed_rows", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (const imagekit::PictureSize target : {imagekit::PictureSize{17, 13}, imagekit::PictureSize{5, 40}}) {
      for (const ImageFormat format : {imagekit::kFormatJpeg, imagekit::kFormatPng}) {
        CxImage image;
        const bool loaded = imagekit::LoadResampled(
            image, path, format, [&](imagekit::PictureSize) { return target; }, imagekit::kInterpolationBicubicSoft,
            format == imagekit::kFormatPng);
        if (loaded && (image.GetWidth() != target.width || image.GetHeight() != target.height)) __builtin_trap();
      }
    }
  }
  ::close(fd);
  return 0;
}
