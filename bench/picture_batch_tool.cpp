// The picture batch as one process, for timing beside other tools on the same files.
//   picture_batch_tool make <folder> <count> <width> <height>
//     writes count textured JPEGs (quality 92) with an EXIF block (Orientation 1, 300 dpi)
//   picture_batch_tool convert <in folder> <out folder> <width>
//     converts every file of the folder to JPEG <width> pixels wide (aspect kept, quality
//     90), EXIF and file times carried over, on all cores; prints the totals
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/textured_picture.h"
#include "imagekit/file_bytes.h"
#include "picture/batch/convert_list.h"
#include "picture/exif/jpeg_exif.h"
#include "tests/picture/exif_test_block.h"

namespace fs = std::filesystem;

namespace {

int Make(const fs::path& folder, int count, std::uint32_t width, std::uint32_t height) {
  fs::create_directories(folder);
  CxImage picture = bench::MakeTexturedPicture(width, height);
  picture.SetJpegQuality(92);
  std::vector<std::uint8_t> jpeg;
  if (!picture.Encode(jpeg, imagekit::kFormatJpeg)) return 1;
  const std::vector<std::uint8_t> withExif =
      picture::exif::JpegWithExif(jpeg, exif_test::ExifBlock(false, 1, 300, 2));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo%04d.jpg", i);
    std::string error;
    if (!imagekit::WriteFileBytes(folder / name, withExif, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

int Convert(const fs::path& in, const fs::path& out, std::int32_t width) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(in)) sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  picture::PictureBatch batch;
  batch.names.destination = out;
  batch.names.formatText = L"JPG (*.jpg) JPEG Bitmap";
  batch.pictures.settings.resizeWidth = width;
  batch.pictures.settings.jpegQuality = 90;
  batch.pictures.resize.keepAspect = true;
  picture::FileExistsAnswers answers([](const fs::path&) { return picture::FileExistsAnswer::kOverwriteAll; });
  const std::atomic<bool> stop{false};
  const picture::ConvertListTotals totals = picture::ConvertList(sources, batch, answers, 0, stop);
  std::printf("converted %d skipped %d failed %d\n", totals.converted, totals.skipped, totals.failed);
  return totals.failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc == 6) {
    return Make(argv[2], std::atoi(argv[3]), static_cast<std::uint32_t>(std::atoi(argv[4])),
                static_cast<std::uint32_t>(std::atoi(argv[5])));
  }
  if (command == "convert" && argc == 5) return Convert(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr, "usage: %s make <folder> <count> <w> <h> | convert <in> <out> <width>\n", argv[0]);
  return 2;
}
