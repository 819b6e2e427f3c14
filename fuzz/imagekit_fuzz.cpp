// libFuzzer target for one reader of the imaging kit (TAMBLET_FUZZ_FORMAT): decodes the input,
// walks the pixels, reads the last frame when there are several (a GIF draws every frame
// before it), and writes small pictures back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagekit/format_registry.h"
#include "imagekit/image.h"

// libmng keeps a row buffer on some damaged files, LibRaw its 32-byte input stream when it
// aborts while opening one, and a LibRaw decoder given up after a fault all it holds (their
// own allocations, not the kit's); the leak checker is told to pass over them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libmng.so\nleak:libraw_r.so\nleak:imagekit::NewQuietDecoder\n";
}

namespace {

constexpr std::uint64_t kMaxPixelsToEncode = 1 << 16;
constexpr std::uint64_t kMaxPixelsToWalk = 1 << 22;

void Exercise(const CxImage& image) {
  if (std::uint64_t{image.GetWidth()} * image.GetHeight() > kMaxPixelsToWalk) return;
  std::vector<std::uint8_t> rgb(std::size_t{image.GetWidth()} * 3), opacity(image.GetWidth());
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    image.GetRgbRow(y, rgb.data());
    image.GetOpacityRow(y, opacity.data());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CxImage image;
  if (!image.Decode({data, size}, TAMBLET_FUZZ_FORMAT)) return 0;
  Exercise(image);
  if (image.GetNumFrames() > 1) {
    CxImage last;
    last.SetFrame(image.GetNumFrames() - 1);
    if (last.Decode({data, size}, TAMBLET_FUZZ_FORMAT)) Exercise(last);
  }
  if (std::uint64_t{image.GetWidth()} * image.GetHeight() <= kMaxPixelsToEncode &&
      imagekit::CanEncode(TAMBLET_FUZZ_FORMAT)) {
    std::vector<std::uint8_t> bytes;
    image.Encode(bytes, TAMBLET_FUZZ_FORMAT);
  }
  return 0;
}
