#include "picture/webp_codec.h"

#include <cstring>
#include <string_view>

#include "imagekit/file_bytes.h"
#include "picture/picture_file.h"
#include "picture/run_command.h"

namespace {

using picture::PictureWorkFolder;

constexpr char kInput[] = "wbp.webp";
constexpr char kFrame[] = "wbf.webp";
constexpr char kOpaqueOutput[] = "wbo.tmp.ppm";
constexpr char kAlphaOutput[] = "wbo.tmp.pam";
constexpr char kEncoderInput[] = "wci.png";
constexpr char kEncoderOutput[] = "wco.webp";

constexpr std::size_t kHeaderBytes = 30;

std::vector<std::uint8_t> WebpHeader(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  if (!imagekit::ReadFileHead(file, kHeaderBytes, bytes, ignored) || bytes.size() < 25 ||
      std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WEBP", 4) != 0) {
    return {};
  }
  return bytes;
}

// An extended WebP header whose flags announce an animation.
bool IsAnimatedWebp(const std::vector<std::uint8_t>& header) {
  return !header.empty() && std::memcmp(header.data() + 12, "VP8X", 4) == 0 && (header[20] & 0x02) != 0;
}

// Whether a still WebP may carry alpha: the extended header's flag, or a lossless picture's
// own; a header that cannot be read counts as carrying it.
bool MayHaveAlpha(const std::vector<std::uint8_t>& header) {
  if (header.empty()) return true;
  if (std::memcmp(header.data() + 12, "VP8X", 4) == 0) return (header[20] & 0x10) != 0;
  if (std::memcmp(header.data() + 12, "VP8L", 4) == 0) return (header[24] & 0x10) != 0;
  return std::memcmp(header.data() + 12, "VP8 ", 4) != 0;
}

// The tool's words with the work files' names put back to the user's file they stand for.
std::string WithUserFileName(std::string_view text, const std::filesystem::path& userFile) {
  if (userFile.empty()) return std::string(text);
  std::string named;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t matched = 0;
    for (const std::string_view workName : {kInput, kFrame, kEncoderInput, kEncoderOutput}) {
      if (text.substr(at, workName.size()) == workName) matched = workName.size();
    }
    named += matched != 0 ? userFile.string() : std::string(1, text[at]);
    at += matched != 0 ? matched : 1;
  }
  return named;
}

// Runs a tool in the work folder; false with the reason, which names userFile (when given)
// for the work files, unless it wrote `output`.
bool RunTool(const picture::PictureTool& tool, const std::vector<std::string>& args, const PictureWorkFolder& work,
             const char* output, const std::filesystem::path& userFile, std::string& error,
             const std::atomic<bool>* cancel) {
  const std::filesystem::path exe = picture::FindPictureTool(tool, error);
  if (exe.empty()) return false;
  const platform::ProcessResult result = picture::RunCommand(exe, args, work.Path(), cancel);
  if (result.Succeeded() && work.HasOutput(output)) return true;
  // dwebp's status names for data that end early or break the format; webpmux's words for a
  // file it cannot take apart.
  error = WithUserFileName(picture::ToolFailureReason(tool, result, "WebP",
                                                      {"NOT_ENOUGH_DATA", "BITSTREAM_ERROR", "Failed to create mux object"}),
                           userFile);
  return false;
}

// cwebp on the work folder's PNG of the picture for userFile; the WebP's bytes.
bool RunEncoder(const PictureWorkFolder& work, const std::filesystem::path& userFile, std::vector<std::uint8_t>& webp,
                std::string& error, const std::atomic<bool>* cancel) {
  return RunTool(picture::kWebpEncoder, {kEncoderInput, "-o", kEncoderOutput}, work, kEncoderOutput, userFile, error,
                 cancel) &&
         imagekit::ReadFileBytes(work.File(kEncoderOutput), webp, error);
}

}  // namespace

std::filesystem::path DecodeWebp(const std::filesystem::path& source, const PictureWorkFolder& work,
                                 imagekit::PictureSize scaled, std::string& error, const std::atomic<bool>* cancel) {
  if (!work.Ok()) {
    error = work.Error();
    return {};
  }
  if (!work.CopyIn(source, kInput, error)) return {};
  std::string input = kInput;
  std::vector<std::uint8_t> header = WebpHeader(work.File(kInput));
  // dwebp reads still pictures only; an animation's first frame is taken out first.
  if (IsAnimatedWebp(header)) {
    if (!RunTool(picture::kWebpMuxer, {"-get", "frame", "1", kInput, "-o", kFrame}, work, kFrame, source, error,
                 cancel)) {
      return {};
    }
    input = kFrame;
    header = WebpHeader(work.File(kFrame));
  }
  // Raw samples are cheap to write and to read: RGB, or RGBA when there may be alpha.
  const bool alpha = MayHaveAlpha(header);
  const char* output = alpha ? kAlphaOutput : kOpaqueOutput;
  std::vector<std::string> args = {input, alpha ? "-pam" : "-ppm", "-o", output};
  if (scaled.width != 0) {
    args.insert(args.end(), {"-resize", std::to_string(scaled.width), std::to_string(scaled.height)});
  }
  if (!RunTool(picture::kWebpDecoder, args, work, output, source, error, cancel)) return {};
  return work.File(output);
}

bool EncodeWebp(const std::filesystem::path& png, const std::filesystem::path& destination, std::string& error,
                const std::atomic<bool>* cancel) {
  const PictureWorkFolder work;
  std::vector<std::uint8_t> webp;
  if (!work.Ok()) {
    error = work.Error();
    return false;
  }
  return work.CopyIn(png, kEncoderInput, error) && RunEncoder(work, destination, webp, error, cancel) &&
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
  return work.WriteIn(kEncoderInput, png, error) && RunEncoder(work, {}, webp, error, nullptr);
}
