// One resize as a command, for timing beside other programs with /usr/bin/time -v:
//   imagekit_resize_tool resize <in> <out.jpg> <width> <interpolation 1..18> [point]
// loads (JPEG shrunk on load), resamples to <width> wide with the height in proportion and
// saves a JPEG of quality 90; "point" switches the kernel's averaging off.
//   imagekit_resize_tool make <out.jpg|out.png> <width> <height> [grain]
// writes a textured test picture with grain of that many levels (16; 0 is smooth).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/textured_picture.h"
#include "imagekit/image.h"
#include "imagekit/ops/resample.h"
#include "imagekit/ops/shrink_on_load.h"

namespace {

int Make(const char* path, std::uint32_t width, std::uint32_t height, int grain) {
  CxImage picture = bench::MakeTexturedPicture(width, height, grain);
  const std::string name = path;
  const ImageFormat format = name.ends_with(".png") ? imagekit::kFormatPng : imagekit::kFormatJpeg;
  return picture.IsValid() && picture.Save(path, format) ? 0 : 1;
}

int Resize(const char* in, const char* out, std::uint32_t width, int method, bool point) {
  const auto heightFor = [width](imagekit::PictureSize full) {
    const auto height = static_cast<std::uint32_t>(std::lround(double(full.height) * width / full.width));
    return imagekit::PictureSize{width, std::max(height, 1u)};
  };
  CxImage image;
  imagekit::PictureSize full;
  if (!imagekit::LoadForResample(image, in, imagekit::kFormatUnknown, heightFor, &full)) {
    std::fprintf(stderr, "%s\n", image.GetLastError().c_str());
    return 1;
  }
  const imagekit::PictureSize target = heightFor(full);
  if (!imagekit::Resample2(image, static_cast<std::int32_t>(target.width), static_cast<std::int32_t>(target.height),
                           method, imagekit::kOverflowRepeat, nullptr, point)) {
    std::fprintf(stderr, "%s\n", image.GetLastError().c_str());
    return 1;
  }
  image.SetJpegQuality(90);
  if (!image.Save(out, imagekit::kFormatJpeg)) {
    std::fprintf(stderr, "%s\n", image.GetLastError().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && (argc == 5 || argc == 6)) {
    return Make(argv[2], static_cast<std::uint32_t>(std::atoi(argv[3])), static_cast<std::uint32_t>(std::atoi(argv[4])),
                argc == 6 ? std::atoi(argv[5]) : 16);
  }
  if (command == "resize" && (argc == 6 || argc == 7)) {
    return Resize(argv[2], argv[3], static_cast<std::uint32_t>(std::atoi(argv[4])), std::atoi(argv[5]),
                  argc == 7 && std::string(argv[6]) == "point");
  }
  std::fprintf(stderr, "usage: %s resize <in> <out.jpg> <width> <interpolation> [point] | make <out> <w> <h> [grain]\n",
               argv[0]);
  return 2;
}
