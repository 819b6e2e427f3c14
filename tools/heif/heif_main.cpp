// heif [--thumbnail] INPUT OUTPUT [-q QUALITY]: writes exactly OUTPUT (JPEG or PNG by its
// extension) from the primary picture of a HEIF file, or from its own thumbnail. A picture
// with an alpha plane is refused for a JPEG, which cannot hold it: the caller asks for a PNG.
#include <libheif/heif.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "imagekit/file_bytes.h"
#include "picture/image_type.h"
#include "picture/picture_file.h"
#include "tools/heif/heif_picture.h"

namespace {

struct Arguments {
  bool thumbnail = false;
  std::string input, output;
  int quality = 90;
};

bool Parse(int argc, char** argv, Arguments& arguments) {
  std::vector<std::string_view> names;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--thumbnail") {
      arguments.thumbnail = true;
    } else if (word == "-q" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), arguments.quality);
      if (code != std::errc() || end != value.data() + value.size() || arguments.quality < 1 || arguments.quality > 100)
        return false;
    } else {
      names.push_back(word);
    }
  }
  if (names.size() != 2) return false;
  arguments.input = names[0];
  arguments.output = names[1];
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "heif: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!Parse(argc, argv, arguments)) return Fail("usage: heif [--thumbnail] INPUT OUTPUT [-q QUALITY]");
  const ImageFormat format = ImageTypeOfFile(arguments.output);
  if (format != imagekit::kFormatJpeg && format != imagekit::kFormatPng) return Fail("the output must be .jpg or .png");
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!imagekit::ReadFileBytes(arguments.input, bytes, error)) return Fail(error);
  heif_init(nullptr);
  CxImage image;
  const bool jpeg = format == imagekit::kFormatJpeg;
  const bool decoded = heiftool::DecodeHeifPicture(bytes, arguments.thumbnail, image, error, jpeg);
  heif_deinit();
  if (!decoded) return Fail(error);
  image.SetJpegQuality(static_cast<std::uint8_t>(arguments.quality));
  if (!picture::SavePictureFile(image, arguments.output, format, error)) return Fail(error);
  return 0;
}
