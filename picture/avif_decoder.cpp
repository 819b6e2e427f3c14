#include "picture/avif_decoder.h"

#include <algorithm>
#include <string_view>

#include "imagekit/cut_file.h"
#include "picture/converted_picture.h"
#include "picture/heif_loader.h"
#include "picture/picture_transforms.h"
#include "picture/raw_log.h"
#include "picture/run_command.h"

namespace {

constexpr char kInput[] = "avi.avif";
constexpr char kOutput[] = "avo.tmp.png";

// avifdec gives its reason on stdout, after a "Diagnostics:" line, each line opened by "*".
std::string AvifdecDiagnostics(std::string_view output) {
  constexpr std::string_view kHeading = "Diagnostics:";
  std::string lines;
  const std::size_t heading = output.find(kHeading);
  std::size_t start = heading == std::string_view::npos ? output.size() : heading + kHeading.size();
  while (start < output.size()) {
    const std::size_t end = std::min(output.find('\n', start), output.size());
    const std::string_view line = output.substr(start, end - start);
    const std::size_t mark = line.find_first_not_of(' ');
    if (mark != std::string_view::npos && line[mark] == '*') lines.append(line.substr(mark + 1)).push_back('\n');
    start = end + 1;
  }
  return picture::OneLineOfToolText(lines);
}

}  // namespace

std::filesystem::path DecodeAvif(const std::filesystem::path& source, const picture::PictureWorkFolder& work,
                                 std::string& error, bool& refused, const std::atomic<bool>* cancel) {
  refused = false;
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
  refused = result.Started() && !result.cancelled && !result.timedOut;
  error = picture::ToolFailureReason(picture::kAvifDecoder, result, "AVIF",
                                     {"truncated data", "Decoding of color planes failed", "Decoding of alpha plane failed"});
  if (imagekit::SaysTruncatedOrDamaged(error)) return {};
  const std::string diagnostics = AvifdecDiagnostics(result.output.text);
  if (!diagnostics.empty()) error += " (" + diagnostics + ")";
  return {};
}

bool LoadAvifImage(const std::filesystem::path& source, CxImage& image, bool, const std::atomic<bool>* cancel) {
  std::string error;
  bool refused = false;
  {
    const picture::PictureWorkFolder work;
    const std::filesystem::path png = DecodeAvif(source, work, error, refused, cancel);
    // avifdec leaves the file's rotation and mirror to the viewer.
    if (!png.empty()) {
      if (!picture::LoadConvertedPicture(png, imagekit::kFormatPng, error, image)) return false;
      if (picture::ApplyPictureTransforms(picture::ReadPrimaryPictureTransforms(source), image)) return true;
      const std::string reason = image.GetLastError();
      image.Destroy();
      image.SetLastError(reason);
      return false;
    }
  }
  // libheif reads some files that avifdec refuses (repeated or missing item properties), and
  // applies their rotation and mirror itself.
  if (!refused) {
    image.Destroy();
    image.SetLastError(error);
    return false;
  }
  WriteRawLog("LoadAvifImage '%s': %s; trying libheif", source.c_str(), error.c_str());
  if (heif2image(source, image, false, cancel)) return true;
  // A file that either decoder finds cut or damaged (the other refusing it too) is refused
  // with that reason alone; the decoders' own words went to the log.
  const bool damaged = imagekit::SaysTruncatedOrDamaged(error) || imagekit::SaysTruncatedOrDamaged(image.GetLastError());
  image.SetLastError(damaged ? imagekit::TruncatedOrDamaged("AVIF") : error + "; libheif: " + image.GetLastError());
  return false;
}
