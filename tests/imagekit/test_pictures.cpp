/*
 * Builds the fixed pictures the imagekit tests share and compares decoded pictures with them,
 * exactly or by mean error. It wraps file writing, encoding and decoding so that failures become
 * gtest expectations while the test goes on. It also finds and runs external programs for tests
 * that need them. The helpers are independent and keep no state.
 */
#include "tests/imagekit/test_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "imagekit/file_bytes.h"
#include "platform/process_runner.h"

namespace imagekit_test {

CxImage MakeRgbPicture(std::uint32_t width, std::uint32_t height) {
  CxImage image;
  image.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Dividing by max(1, size - 1) makes each ramp reach 255 at the last column or row and keeps
      // a one-pixel side from dividing by zero. For example, x = 36 of 37 gives 36 * 255 / 36 =
      // 255.
      const auto r = static_cast<std::uint8_t>(x * 255 / std::max(1u, width - 1));
      const auto g = static_cast<std::uint8_t>(y * 255 / std::max(1u, height - 1));
      // Blue alternates in 4 x 4 blocks between a constant 200 and a value that changes from pixel
      // to pixel.
      const auto b = static_cast<std::uint8_t>(((x / 4 + y / 4) % 2) ? 200 : (x * 7 + y * 13) & 0xFF);
      image.SetPixelColor(x, y, RgbQuad{r, g, b, 255});
    }
  }
  return image;
}

CxImage MakePalettePicture(std::uint32_t width, std::uint32_t height, unsigned bpp) {
  CxImage image;
  image.Create(width, height, bpp);
  // The palette has 2 to the bpp entries, all of them set. Entry colours are cut to 8 bits, so at
  // 8 bpp they wrap rather than saturate.
  const unsigned entries = 1u << bpp;
  std::vector<RgbQuad> palette(entries);
  for (unsigned i = 0; i < entries; ++i)
    palette[i] = RgbQuad{std::uint8_t(i * 37 + 11), std::uint8_t(255 - i * 5), std::uint8_t(i * 91), 255};
  image.SetPalette(palette);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) image.SetPixelIndex(x, y, static_cast<std::uint8_t>((x + 3 * y) % entries));
  return image;
}

CxImage MakeGreyPicture(std::uint32_t width, std::uint32_t height) {
  CxImage image;
  image.Create(width, height, 8);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) image.SetPixelIndex(x, y, static_cast<std::uint8_t>(x * 5 + y * 3));
  return image;
}

// The first two columns are fully transparent, the last two are opaque, and the columns between
// get x * 17 + y cut to 8 bits. A writer must therefore keep both extremes and partial alpha.
void AddAlphaRamp(CxImage& image) {
  image.AlphaCreate();
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y)
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x)
      image.GetAlphaRow(y)[x] = x < 2 ? 0 : x + 2 >= image.GetWidth() ? 255 : static_cast<std::uint8_t>(x * 17 + y);
}

::testing::AssertionResult SamePixels(const CxImage& expected, const CxImage& actual, int tolerance, bool withAlpha) {
  // Only actual is checked for emptiness. A size mismatch is reported before any pixel is
  // compared. The first pixel whose largest channel difference exceeds tolerance ends the check,
  // with both colours in the message.
  if (!actual.IsValid()) return ::testing::AssertionFailure() << "picture is empty: " << actual.GetLastError();
  if (expected.GetWidth() != actual.GetWidth() || expected.GetHeight() != actual.GetHeight())
    return ::testing::AssertionFailure() << "size " << actual.GetWidth() << "x" << actual.GetHeight() << ", expected "
                                         << expected.GetWidth() << "x" << expected.GetHeight();
  for (std::uint32_t y = 0; y < expected.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < expected.GetWidth(); ++x) {
      const RgbQuad e = expected.GetPixelColor(x, y), a = actual.GetPixelColor(x, y);
      const int diff = std::max({std::abs(e.r - a.r), std::abs(e.g - a.g), std::abs(e.b - a.b),
                                 withAlpha ? std::abs(e.a - a.a) : 0});
      // Fully transparent pixels may carry any colour.
      const bool clear = withAlpha && e.a == 0 && a.a == 0;
      if (diff > tolerance && !clear) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(a.r) << "," << int(a.g) << "," << int(a.b) << ","
               << int(a.a) << ", expected " << int(e.r) << "," << int(e.g) << "," << int(e.b) << "," << int(e.a);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Averages each pixel's largest R, G or B difference over the expected picture's area, ignoring
// alpha. Only expected's size drives the loops, so callers pass two pictures of the same size.
double MeanError(const CxImage& expected, const CxImage& actual) {
  double total = 0;
  for (std::uint32_t y = 0; y < expected.GetHeight(); ++y)
    for (std::uint32_t x = 0; x < expected.GetWidth(); ++x) {
      const RgbQuad e = expected.GetPixelColor(x, y), a = actual.GetPixelColor(x, y);
      total += std::max({std::abs(e.r - a.r), std::abs(e.g - a.g), std::abs(e.b - a.b)});
    }
  return total / (double(expected.GetWidth()) * expected.GetHeight());
}

// A failed write is recorded, but the path is still returned, so the caller's later load reports
// too.
std::filesystem::path WriteTestFile(const std::filesystem::path& folder, const std::string& name,
                                    const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path path = folder / name;
  std::string error;
  EXPECT_TRUE(imagekit::WriteFileBytes(path, bytes, error)) << error;
  return path;
}

// Records a failed encode together with the picture's error text and returns whatever bytes the
// vector holds.
std::vector<std::uint8_t> Encoded(CxImage& image, ImageFormat format) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(image.Encode(bytes, format)) << image.GetLastError();
  return bytes;
}

CxImage Decoded(const std::vector<std::uint8_t>& bytes, ImageFormat format) {
  CxImage image;
  EXPECT_TRUE(image.Decode(bytes, format)) << image.GetLastError();
  return image;
}

// Searches the PATH folders in order and returns the first regular file with that name, or an
// empty path if none matches; with PATH unset it tries /usr/bin, then /bin. The error_code
// overload keeps an unreadable folder from throwing.
std::filesystem::path FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}

bool RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                std::string* errorText, const std::filesystem::path& outputFile) {
  // Without an output file, error output is merged into the captured output, which is returned as
  // errorText. With one, standard output goes to the file and error output is returned. Output is
  // capped at 64 MiB and the run at 60 seconds.
  platform::ProcessRequest request;
  request.program = program;
  request.arguments = arguments;
  request.mergeErrorIntoOutput = outputFile.empty();
  request.outputCap = std::size_t{64} << 20;
  request.timeout = std::chrono::seconds(60);
  const platform::ProcessResult result = platform::RunProcess(request);
  if (errorText != nullptr) *errorText = outputFile.empty() ? result.output.text : result.error.text;
  if (!outputFile.empty()) {
    std::string error;
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(result.output.text.data()), result.output.text.size());
    // A failed file write fails the run even if the program itself succeeded.
    if (!imagekit::WriteFileBytes(outputFile, bytes, error)) return false;
  }
  return result.Succeeded();
}

}  // namespace imagekit_test
