#include "picture/webp_codec.h"

#include <cstring>

#include "imagekit/file_bytes.h"
#include "picture/picture_file.h"
#include "picture/run_command.h"

namespace {

using picture::PictureWorkFolder;

constexpr char kInput[] = "wbp.webp";
constexpr char kFrame[] = "wbf.webp";
constexpr char kOutput[] = "wbo.tmp.png";
constexpr char kEncoderInput[] = "wci.png";
constexpr char kEncoderOutput[] = "wco.webp";

// An extended WebP header whose flags announce an animation.
bool IsAnimatedWebp(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  if (!imagekit::ReadFileBytes(file, bytes, ignored) || bytes.size() < 21) return false;
  return std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBPVP8X", 8) == 0 &&
         (bytes[20] & 0x02) != 0;
}

// Runs a tool in the work folder; false with the reason unless it wrote `output`.
bool RunTool(const picture::PictureTool& tool, const std::vector<std::string>& args, const PictureWorkFolder& work,
             const char* output, std::string& error, const std::atomic<bool>* cancel) {
  const std::filesystem::path exe = picture::FindPictureTool(tool, error);
  if (exe.empty()) return false;
  const platform::ProcessResult result = picture::RunCommand(exe, args, work.Path(), cancel);
  if (result.Succeeded() && work.HasOutput(output)) return true;
  error = picture::DescribeToolFailure(tool, result);
  return false;
}

// cwebp on the work folder's PNG; the WebP's bytes.
bool RunEncoder(const PictureWorkFolder& work, std::vector<std::uint8_t>& webp, std::string& error,
                const std::atomic<bool>* cancel) {
  return RunTool(picture::kWebpEncoder, {kEncoderInput, "-o", kEncoderOutput}, work, kEncoderOutput, error, cancel) &&
         imagekit::ReadFileBytes(work.File(kEncoderOutput), webp, error);
}

}  // namespace

std::filesystem::path DecodeWebp(const std::filesystem::path& source, const PictureWorkFolder& work, bool thumbnail,
                                 std::string& error, const std::atomic<bool>* cancel) {
  if (!work.Ok()) {
    error = work.Error();
    return {};
  }
  if (!work.CopyIn(source, kInput, error)) return {};
  std::string input = kInput;
  // dwebp reads still pictures only; an animation's first frame is taken out first.
  if (IsAnimatedWebp(work.File(kInput))) {
    if (!RunTool(picture::kWebpMuxer, {"-get", "frame", "1", kInput, "-o", kFrame}, work, kFrame, error, cancel)) {
      return {};
    }
    input = kFrame;
  }
  std::vector<std::string> args = {input, "-o", kOutput};
  if (thumbnail) args.insert(args.end(), {"-resize", "200", "0"});
  if (!RunTool(picture::kWebpDecoder, args, work, kOutput, error, cancel)) return {};
  return work.File(kOutput);
}

bool EncodeWebp(const std::filesystem::path& png, const std::filesystem::path& destination, std::string& error,
                const std::atomic<bool>* cancel) {
  const PictureWorkFolder work;
  std::vector<std::uint8_t> webp;
  if (!work.Ok()) {
    error = work.Error();
    return false;
  }
  return work.CopyIn(png, kEncoderInput, error) && RunEncoder(work, webp, error, cancel) &&
         picture::WriteWholeFile(destination, webp, error);
}

bool EncodeWebpBytes(CxImage& image, std::vector<std::uint8_t>& webp, std::string& error) {
  std::vector<std::uint8_t> png;
  if (!image.Encode(png, imagekit::kFormatPng)) {
    error = image.GetLastError();
    return false;
  }
  const PictureWorkFolder work;
  if (!work.Ok()) {
    error = work.Error();
    return false;
  }
  return work.WriteIn(kEncoderInput, png, error) && RunEncoder(work, webp, error, nullptr);
}
