// The converter's effect switches and the EXIF block it carries into a JPEG output: every
// EXIF orientation shows as its source shows, with or without turning the pixels upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "picture/exif/exif_patch.h"
#include "picture/exif/jpeg_exif.h"
#include "picture/exif/source_exif.h"
#include "services/command_line_args.h"
#include "shell/app/picture_converter.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/picture/exif_test_block.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using exif_test::ByteVector;
using exif_test::ExifBlock;

// The width and height differ, so a quarter turn shows in the output size.
constexpr std::uint32_t kWidth = 48, kHeight = 32, kMark = 16;

enum class Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

// Grey with a red square in the top-left corner of the stored pixels, whole JPEG blocks
// wide so that the encoding keeps it red.
CxImage MarkedPicture() {
  CxImage picture;
  picture.Create(kWidth, kHeight, 24);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const bool mark = x < kMark && y < kMark;
      picture.SetPixelColor(x, y, mark ? RgbQuad{230, 20, 20, 255} : RgbQuad{128, 128, 128, 255});
    }
  }
  return picture;
}

// Loose limits leave room for JPEG's colour drift away from 230, 20, 20.
bool IsRed(RgbQuad colour) { return colour.r > 180 && colour.g < 90 && colour.b < 90; }

// The corner of the picture whose pixel is red; fails unless exactly one is.
std::optional<Corner> MarkedCorner(const CxImage& picture) {
  // For 48x32 this samples (3,3), (44,3), (44,28) and (3,28); each lies inside the 16-pixel mark
  // whenever the mark sits in that corner, turned or not.
  const std::uint32_t right = picture.GetWidth() - 4, bottom = picture.GetHeight() - 4;
  const std::pair<Corner, RgbQuad> corners[] = {{Corner::kTopLeft, picture.GetPixelColor(3, 3)},
                                                {Corner::kTopRight, picture.GetPixelColor(right, 3)},
                                                {Corner::kBottomRight, picture.GetPixelColor(right, bottom)},
                                                {Corner::kBottomLeft, picture.GetPixelColor(3, bottom)}};
  std::optional<Corner> found;
  for (const auto& [corner, colour] : corners) {
    if (!IsRed(colour)) continue;
    // A second red corner returns nothing, which matches no expected corner and so fails.
    if (found) return std::nullopt;
    found = corner;
  }
  return found;
}

class ConverterEffects : public ::testing::Test {
 protected:
  // A JPEG of the marked picture whose EXIF block says `orientation` (none when 0), 300 dpi
  // in centimetres.
  fs::path WriteMarkedJpeg(std::uint32_t orientation) {
    CxImage picture = MarkedPicture();
    const ByteVector jpeg = imagekit_test::Encoded(picture, imagekit::kFormatJpeg);
    const ByteVector withExif = picture::exif::JpegWithExif(jpeg, ExifBlock(false, orientation, 300, 3));
    // An empty result fails the test here, before any file is written.
    EXPECT_FALSE(withExif.empty());
    return imagekit_test::WriteTestFile(scratch_.path(), "photo.jpg", withExif);
  }
  ConverterOptions Options(const fs::path& input, const wchar_t* format) {
    ConverterOptions options;
    options.input = input.wstring();
    options.outFolder = out_.wstring();
    options.outFormat = format;
    return options;
  }

  testsupport::ScratchFolder scratch_;
  // Runs after scratch_ is built, since it is declared later, and gives each test an empty output
  // folder.
  const fs::path out_ = [this] {
    fs::create_directory(scratch_.path() / "out");
    return scratch_.path() / "out";
  }();
};

TEST(ConverterEffectOptions, TheSwitchesAreRead) {
  CommandLineArgs commandLine;
  commandLine.Parse(L" -in a.jpg -out o -autorotate -grayscale -autobalance");
  const ConverterOptions given = ReadConverterOptions(commandLine);
  EXPECT_TRUE(given.autoRotate);
  EXPECT_TRUE(given.grayscale);
  EXPECT_TRUE(given.autoBalance);
  commandLine.Parse(L" -in a.jpg -out o");
  const ConverterOptions absent = ReadConverterOptions(commandLine);
  EXPECT_FALSE(absent.autoRotate || absent.grayscale || absent.autoBalance);
}

TEST_F(ConverterEffects, EveryOrientationShowsAsItsSourceShows) {
  // Where the stored top-left corner is shown, and whether the sides change places.
  const struct {
    std::uint32_t orientation;
    Corner shown;
    bool sidesSwapped;
  } cases[] = {
      {0, Corner::kTopLeft, false},     {1, Corner::kTopLeft, false},     {2, Corner::kTopRight, false},
      {3, Corner::kBottomRight, false}, {4, Corner::kBottomLeft, false},  {5, Corner::kTopLeft, true},
      {6, Corner::kTopRight, true},     {7, Corner::kBottomRight, true},  {8, Corner::kBottomLeft, true},
  };
  for (const auto& c : cases) {
    const fs::path input = WriteMarkedJpeg(c.orientation);
    for (const bool autoRotate : {false, true}) {
      const std::string name = "orientation " + std::to_string(c.orientation) + (autoRotate ? " turned" : " kept");
      ConverterOptions options = Options(input, L"jpg");
      options.autoRotate = autoRotate;
      BatchSettings settings;
      // With xDpi 150 the carried block must say 150; with 0 it must say 72.
      settings.xDpi = autoRotate ? 0 : 150;
      const ConverterOutcome outcome = ConvertPicture(options, settings);
      ASSERT_TRUE(outcome.converted) << name << ": " << outcome.error;

      const fs::path output = out_ / "photo.jpg";
      CxImage written;
      ASSERT_TRUE(written.Load(output, imagekit::kFormatJpeg)) << name;
      // Only orientations 5 to 8 swap the sides, and only when the pixels are turned.
      const bool turned = autoRotate && c.sidesSwapped;
      EXPECT_EQ(written.GetWidth(), turned ? kHeight : kWidth) << name;
      EXPECT_EQ(written.GetHeight(), turned ? kWidth : kHeight) << name;
      // Kept pixels stay as stored and their orientation travels in the tag. For example,
      // orientation 6 turned gives 32x48 with the mark top-right.
      EXPECT_EQ(MarkedCorner(written), autoRotate ? c.shown : Corner::kTopLeft) << name;

      std::vector<std::uint8_t> carried;
      ASSERT_TRUE(picture::exif::ReadSourceExif(output, carried)) << name;
      // A turned picture says 1, so viewers don't turn it again, and an absent tag stays absent.
      // The expected unit 2 is inches under the EXIF standard, where the source's 3 meant
      // centimetres.
      const std::uint32_t orientation = autoRotate && c.orientation != 0 ? 1 : c.orientation;
      EXPECT_EQ(carried, ExifBlock(false, orientation, autoRotate ? 72 : 150, 2)) << name;
    }
  }
}

// The size rule fits the picture as it stands after the turn.
TEST_F(ConverterEffects, ATurnedPictureIsSizedUpright) {
  // Orientation 6 turns 48x32 into 32x48, and width 16 with the aspect kept gives a height of 48 ×
  // 16 / 32 = 24.
  ConverterOptions options = Options(WriteMarkedJpeg(6), L"bmp");
  options.autoRotate = true;
  options.width = 16;
  options.aspect = true;
  BatchSettings settings;
  ASSERT_TRUE(ConvertPicture(options, settings).converted);
  CxImage written;
  ASSERT_TRUE(written.Load(out_ / "photo.bmp", imagekit::kFormatBmp));
  EXPECT_EQ(written.GetWidth(), 16u);
  EXPECT_EQ(written.GetHeight(), 24u);
  EXPECT_EQ(MarkedCorner(written), Corner::kTopRight);
}

// An independent reader sees the carried block: turned upright it says 1, else the source's 6.
TEST_F(ConverterEffects, AnotherReaderSeesTheCarriedBlock) {
  const fs::path exiftool = imagekit_test::FindProgram("exiftool");
  // The test is skipped rather than failed when exiftool is missing.
  if (exiftool.empty()) GTEST_SKIP() << "exiftool is not installed (Debian package libimage-exiftool-perl)";
  const fs::path input = WriteMarkedJpeg(6);
  for (const bool autoRotate : {false, true}) {
    ConverterOptions options = Options(input, L"jpeg");
    options.autoRotate = autoRotate;
    BatchSettings settings;
    settings.xDpi = 0;
    ASSERT_TRUE(ConvertPicture(options, settings).converted);
    const fs::path listing = scratch_.path() / "listing.txt";
    std::string error;
    // exiftool's -n prints numbers as stored and -s3 prints bare values, one per line.
    const std::vector<std::string> arguments{"-n", "-s3", "-Orientation", "-XResolution", "-YResolution",
                                             "-ResolutionUnit", (out_ / "photo.jpe").string()};
    ASSERT_TRUE(imagekit_test::RunProgram(exiftool, arguments, &error, listing)) << error;
    std::ifstream in(listing);
    std::stringstream text;
    text << in.rdbuf();
    // First the orientation, then both resolutions at 72, then unit 2, since xDpi is 0.
    EXPECT_EQ(text.str(), std::string(autoRotate ? "1" : "6") + "\n72\n72\n2\n") << autoRotate;
  }
}

TEST_F(ConverterEffects, GrayscaleAndAutobalance) {
  // A low-contrast gradient between 100 and 139 in every channel, tinted.
  CxImage flat;
  flat.Create(40, 8, 24);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      // Columns 0 to 39 give levels 100 to 139, and green, 10 lower, runs from 90 to 129.
      const auto level = static_cast<std::uint8_t>(100 + x);
      flat.SetPixelColor(x, y, RgbQuad{level, static_cast<std::uint8_t>(level - 10), level, 255});
    }
  }
  // The "no grayscale" case needs a source whose pixels are not all grey.
  CxImage tinted = imagekit_test::MakeRgbPicture(40, 30);
  const fs::path colourful =
      imagekit_test::WriteTestFile(scratch_.path(), "colour.png", imagekit_test::Encoded(tinted, imagekit::kFormatPng));
  const fs::path dull =
      imagekit_test::WriteTestFile(scratch_.path(), "dull.png", imagekit_test::Encoded(flat, imagekit::kFormatPng));

  const auto greenRange = [](const CxImage& picture) {
    std::uint8_t low = 255, high = 0;
    for (std::uint32_t y = 0; y < picture.GetHeight(); ++y) {
      for (std::uint32_t x = 0; x < picture.GetWidth(); ++x) {
        low = std::min(low, picture.GetPixelColor(x, y).g);
        high = std::max(high, picture.GetPixelColor(x, y).g);
      }
    }
    return std::pair{low, high};
  };
  const auto allGrey = [](const CxImage& picture) {
    for (std::uint32_t y = 0; y < picture.GetHeight(); ++y) {
      for (std::uint32_t x = 0; x < picture.GetWidth(); ++x) {
        const RgbQuad c = picture.GetPixelColor(x, y);
        if (c.r != c.g || c.g != c.b) return false;
      }
    }
    return true;
  };

  const struct {
    const char* name;
    fs::path input;
    std::function<void(ConverterOptions&)> set;
    std::function<void(const CxImage&)> check;
  } cases[] = {
      {"grayscale", colourful, [](ConverterOptions& o) { o.grayscale = true; },
       [&](const CxImage& p) { EXPECT_TRUE(allGrey(p)); }},
      {"no grayscale", colourful, [](ConverterOptions&) {}, [&](const CxImage& p) { EXPECT_FALSE(allGrey(p)); }},
      {"autobalance", dull, [](ConverterOptions& o) { o.autoBalance = true; },
       [&](const CxImage& p) {
         const auto [low, high] = greenRange(p);
         // Balancing must stretch green's range of 90 to 129 to below 60 and above 200.
         EXPECT_LT(low, 60);
         EXPECT_GT(high, 200);
       }},
      {"no autobalance", dull, [](ConverterOptions&) {},
       [&](const CxImage& p) { EXPECT_EQ(greenRange(p), (std::pair<std::uint8_t, std::uint8_t>{90, 129})); }},
  };
  for (const auto& c : cases) {
    ConverterOptions options = Options(c.input, L"bmp");
    c.set(options);
    BatchSettings settings;
    ASSERT_TRUE(ConvertPicture(options, settings).converted) << c.name;
    CxImage written;
    // The output keeps the input's file name with the .bmp extension.
    ASSERT_TRUE(written.Load(out_ / c.input.filename().replace_extension(".bmp"), imagekit::kFormatBmp)) << c.name;
    // Failures raised inside the check lambdas then name their case.
    SCOPED_TRACE(c.name);
    c.check(written);
  }
}

}  // namespace
