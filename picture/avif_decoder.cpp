#include "picture/avif_decoder.h"

#include "picture/converted_picture.h"
#include "picture/run_command.h"

namespace {

constexpr char kInput[] = "avi.avif";
constexpr char kOutput[] = "avo.tmp.png";

}  // namespace

std::filesystem::path DecodeAvif(const std::filesystem::path& source, const picture::PictureWorkFolder& work,
                                 std::string& error, const std::atomic<bool>* cancel) {
  if (!work.Ok()) {
    error = work.Error();
    return {};
  }
  if (!work.CopyIn(source, kInput, error)) return {};
  const std::filesystem::path exe = picture::FindPictureTool(picture::kAvifDecoder, error);
  if (exe.empty()) return {};
  // The kit reads no colour profile, and some cannot be written into a PNG: the pixels come
  // without one.
  const platform::ProcessResult result =
      picture::RunCommand(exe, {"--depth", "8", "--ignore-icc", kInput, kOutput}, work.Path(), cancel);
  if (result.Succeeded() && work.HasOutput(kOutput)) return work.File(kOutput);
  error = picture::DescribeToolFailure(picture::kAvifDecoder, result);
  return {};
}

bool LoadAvifImage(const std::filesystem::path& source, CxImage& image, bool, const std::atomic<bool>* cancel) {
  const picture::PictureWorkFolder work;
  std::string error;
  const std::filesystem::path png = DecodeAvif(source, work, error, cancel);
  return picture::LoadConvertedPicture(png, imagekit::kFormatPng, error, image);
}
