// libFuzzer target for decoding a JPEG at one eighth: the decoder of its own, from memory and
// from a file read a piece at a time (which must agree), and the kit's scaled decode that
// falls back to libjpeg when that decoder declines.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imagekit/formats/jpeg/jpeg_first_scan_header.h"
#include "imagekit/formats/jpeg/jpeg_eighth_decoder.h"
#include "imagekit/image.h"

namespace {

// The input as a file in memory, decoded through its path.
bool DecodeAsFile(imagekit::ByteSpan bytes, CxImage& image) {
  const int fd = ::memfd_create("jpeg", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  const bool decoded = imagekit::DecodeJpegFileAtEighth("/proc/self/fd/" + std::to_string(fd), image,
                                                         imagekit::EighthChroma::kBlockMeans);
  ::close(fd);
  return decoded;
}

bool SamePixels(const CxImage& a, const CxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBpp() != b.GetBpp()) return false;
  for (std::uint32_t y = 0; y < a.GetHeight(); ++y)
    for (std::uint32_t x = 0; x < a.GetWidth(); ++x)
      if (!(a.GetPixelColor(x, y) == b.GetPixelColor(x, y))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const imagekit::ByteSpan bytes(data, size);
  CxImage eighth;
  if (imagekit::DecodeJpegAtEighth(bytes, eighth)) {
    imagekit::JpegFirstScanHeader header;
    if (imagekit::ReadJpegFirstScanHeader(bytes, header) != imagekit::HeaderReading::kReady ||
        eighth.GetWidth() != (header.width + 7) / 8 || eighth.GetHeight() != (header.height + 7) / 8) {
      std::abort();
    }
  }
  CxImage fromMemory, fromFile;
  const bool memoryRead = imagekit::DecodeJpegAtEighth(bytes, fromMemory, imagekit::EighthChroma::kBlockMeans);
  const bool fileRead = DecodeAsFile(bytes, fromFile);
  if (memoryRead != fileRead || (memoryRead && !SamePixels(fromMemory, fromFile))) std::abort();
  CxImage scaled;
  scaled.SetJpegScale(8);
  scaled.Decode(bytes, imagekit::kFormatJpeg);
  return 0;
}
