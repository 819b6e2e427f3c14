/*
 * Builds test pictures and runs outside encoders for the converter tests. TwoHalves draws a
 * picture split down the middle, which WritePng saves through the picture file writer. HaveTool
 * and RunEncoder find a program on PATH, and Near compares colours with a tolerance.
 */
#include "tests/picture/converter_fixtures.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "picture/picture_file.h"
#include "platform/process_runner.h"
#include "platform/tool_lookup.h"

namespace picture_test {

CxImage TwoHalves(std::uint32_t width, std::uint32_t height, bool alpha, RgbQuad left) {
  CxImage image;
  image.Create(width, height, 24);
  if (alpha) image.AlphaCreate();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Integer halving gives an odd width's extra column to the right half: with width 5, columns
      // 0 and 1 take `left` and columns 2 to 4 take blue.
      const bool leftHalf = x < width / 2;
      image.SetPixelColor(x, y, leftHalf ? left : RgbQuad{0, 0, 255, 255});
      // The alpha row is written directly, which is valid only because AlphaCreate ran above
      // whenever `alpha` is set.
      if (alpha) image.GetAlphaRow(y)[x] = leftHalf ? 255 : 128;
    }
  }
  return image;
}

void WritePng(const CxImage& image, const std::filesystem::path& path) {
  CxImage copy = image;
  std::string error;
  if (!picture::SavePictureFile(copy, path, imagekit::kFormatPng, error)) throw std::runtime_error(error);
}

bool HaveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH is searched as an empty list, so the tool simply counts as missing.
  return !platform::FindTool(name, platform::ToolSearchPlaces{{}, path != nullptr ? path : ""}).empty();
}

bool RunEncoder(const std::string& name, const std::vector<std::string>& args, const std::filesystem::path& output,
                std::string& log) {
  const char* path = std::getenv("PATH");
  platform::ProcessRequest request;
  request.program = platform::FindTool(name, platform::ToolSearchPlaces{{}, path != nullptr ? path : ""});
  request.arguments = args;
  // Merging the streams puts both kinds of message into `log`; the two-minute timeout keeps a hung
  // encoder from stalling the test run.
  request.mergeErrorIntoOutput = true;
  request.timeout = std::chrono::minutes(2);
  const platform::ProcessResult result = platform::RunProcess(request);
  log = name + ": " + result.output.text;
  // A zero exit alone is not enough: the output file must also exist afterwards.
  return result.Succeeded() && std::filesystem::exists(output);
}

bool Near(RgbQuad a, RgbQuad b, int tolerance) {
  // Alpha is ignored; with tolerance 5, {255,0,0} and {250,3,0} are near, but {255,0,0} and
  // {249,0,0} are not.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace picture_test
