// A JPEG missing only its end-of-image marker holds its whole picture and is read on every
// road, as are PNG and GIF files missing only their ends; a JPEG cut inside its picture data
// or between its scans is still refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imagekit/cut_file.h"
#include "imagekit/ops/sampling_methods.h"
#include "imagekit/ops/shrink_on_load.h"
#include "imagekit/ops/streamed_load.h"
#include "tests/imagekit/jpeg_test_file.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace imagekit;
using imagekit_test::EncodeJpeg;
using imagekit_test::JpegFixture;
using Bytes = std::vector<std::uint8_t>;

struct NamedFile {
  const char* name;
  Bytes bytes;
};

struct Road {
  const char* name;
  std::function<bool(const fs::path&, CxImage&)> load;
};

// The whole decode, the reduced decodes of a picture about to shrink (an eighth tries the
// quick decoder first), and the row-by-row decode into the resampler.
std::vector<Road> Roads() {
  const auto shrunkBy = [](std::uint32_t divisor) {
    return [divisor](PictureSize full) { return PictureSize{full.width / divisor, full.height / divisor}; };
  };
  return {
      {"whole", [](const fs::path& path, CxImage& image) { return image.Load(path, kFormatJpeg); }},
      {"at a half",
       [=](const fs::path& path, CxImage& image) { return LoadForResample(image, path, kFormatJpeg, shrunkBy(2)); }},
      {"at an eighth",
       [=](const fs::path& path, CxImage& image) { return LoadForResample(image, path, kFormatJpeg, shrunkBy(8)); }},
      {"row by row",
       [=](const fs::path& path, CxImage& image) {
         return LoadResampled(image, path, kFormatJpeg, shrunkBy(3), kInterpolationBicubic, false);
       }},
  };
}

Bytes WithoutLast(Bytes bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// Where each start-of-scan marker begins.
std::vector<std::size_t> ScanStarts(const Bytes& bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) starts.push_back(i);
  }
  return starts;
}

// The bytes before scan `index` (0 the first; past the last, all of them) starts.
Bytes BeforeScan(const Bytes& bytes, std::size_t index) {
  const std::vector<std::size_t> starts = ScanStarts(bytes);
  const std::size_t end = index < starts.size() ? starts[index] : bytes.size();
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

Bytes BeforeLastScan(const Bytes& bytes) { return BeforeScan(bytes, ScanStarts(bytes).size() - 1); }

JpegFixture Progressive(bool scanPerComponent = false) {
  JpegFixture fixture{203, 97, 3, 2, 2, 90};
  fixture.progressive = true;
  fixture.scanPerComponent = scanPerComponent;
  return fixture;
}

TEST(JpegEndMarker, AFileMissingOnlyItIsReadWholeOnEveryRoad) {
  JpegFixture optimised{203, 97, 3, 1, 1, 90};
  optimised.optimise = true;
  const NamedFile files[] = {
      {"baseline 4:2:0 with restarts", EncodeJpeg({203, 97, 3, 2, 2, 90, 4})},
      {"grey", EncodeJpeg({203, 97, 1})},
      {"optimised 4:4:4", EncodeJpeg(optimised)},
      {"progressive", EncodeJpeg(Progressive())},
  };
  testsupport::ScratchFolder scratch;
  for (const auto& file : files) {
    const fs::path whole = imagekit_test::WriteTestFile(scratch.path(), "whole.jpg", file.bytes);
    for (const std::size_t missing : {1, 2}) {  // the marker's code, or the whole marker
      const fs::path cut = imagekit_test::WriteTestFile(scratch.path(), "cut.jpg", WithoutLast(file.bytes, missing));
      for (const Road& road : Roads()) {
        SCOPED_TRACE(std::string(file.name) + " without " + std::to_string(missing) + " bytes, " + road.name);
        CxImage expected, image;
        ASSERT_TRUE(road.load(whole, expected)) << expected.GetLastError();
        ASSERT_TRUE(road.load(cut, image)) << image.GetLastError();
        EXPECT_TRUE(imagekit_test::SamePixels(expected, image));
      }
    }
  }
}

TEST(JpegEndMarker, AFileCutBeforeItIsRefusedOnEveryRoad) {
  const Bytes baseline = EncodeJpeg({203, 97, 3, 2, 2, 90});
  JpegFixture arithmetic{203, 97, 3, 2, 2, 90};
  arithmetic.arithmetic = true;
  JpegFixture scanPerComponent{203, 97, 3, 2, 2, 90};
  scanPerComponent.scanPerComponent = true;
  const NamedFile files[] = {
      {"the last byte of picture data gone too", WithoutLast(baseline, 3)},
      {"cut inside its scan", WithoutLast(baseline, baseline.size() / 3)},
      {"progressive, cut before its last scan", BeforeLastScan(EncodeJpeg(Progressive()))},
      // Each scan whole, but not the picture: the first scan holds the first component alone,
      // and the first two scans of the progressive file complete that component alone.
      {"a scan per component, cut after its first scan", BeforeScan(EncodeJpeg(scanPerComponent), 1)},
      {"progressive, a scan per component, cut after the first component's",
       BeforeScan(EncodeJpeg(Progressive(true)), 2)},
      // Arithmetic decoding reads zeros past the data's end without a warning: a file
      // without its marker cannot be told from one cut.
      {"arithmetic-coded, only the marker missing", WithoutLast(EncodeJpeg(arithmetic), 2)},
  };
  testsupport::ScratchFolder scratch;
  for (const auto& file : files) {
    const fs::path cut = imagekit_test::WriteTestFile(scratch.path(), "cut.jpg", file.bytes);
    for (const Road& road : Roads()) {
      SCOPED_TRACE(std::string(file.name) + ", " + road.name);
      CxImage image;
      EXPECT_FALSE(road.load(cut, image));
      EXPECT_FALSE(image.IsValid());
    }
    CxImage image;
    ASSERT_FALSE(image.Load(cut, kFormatJpeg));
    EXPECT_EQ(image.GetLastError(), TruncatedOrDamaged("JPEG", "Premature end of JPEG file")) << file.name;
  }
}

}  // namespace
