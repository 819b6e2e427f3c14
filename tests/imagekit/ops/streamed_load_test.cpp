/*
 * Tests LoadResampled, which loads a picture and resamples it to a target in one pass, against the
 * whole road of LoadForResample followed by Resample2. The first test requires identical pixels
 * and identical depth, alpha, greyness, type, resolution, orientation and source path across PNG
 * and JPEG variants. The second lists inputs that LoadResampled must decline, returning false and
 * leaving the image and its last error untouched. The third bounds the mean error of a reduced
 * JPEG decode against a full-size one. Files are written into the fixture's scratch folder.
 */
#include "imagekit/ops/streamed_load.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imagekit/ops/resample.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using imagekit::PictureSize;

// The whole-picture road the streamed one stands in for: load (a JPEG reduced) and resample.
CxImage LoadedWhole(const std::filesystem::path& path, ImageFormat format, PictureSize target, int method,
                    bool disableAveraging) {
  // The callback ignores the full size it is given and always returns target. Failures are
  // recorded with EXPECT rather than ASSERT, so an image is still returned for the pixel
  // comparison to report on.
  CxImage image;
  EXPECT_TRUE(imagekit::LoadForResample(image, path, format, [&](PictureSize) { return target; }));
  EXPECT_TRUE(imagekit::Resample2(image, static_cast<std::int32_t>(target.width),
                                  static_cast<std::int32_t>(target.height), method, imagekit::kOverflowRepeat,
                                  nullptr, disableAveraging));
  return image;
}

// gtest creates a new fixture for each test, so each test gets its own ScratchFolder.
class StreamedLoad : public ::testing::Test {
 protected:
  // picture is taken by value, so the resolution set here does not change the caller's copy.
  // Distinct horizontal and vertical values make a swapped or dropped pair show up in the DPI
  // checks.
  std::filesystem::path Write(const std::string& name, CxImage picture, ImageFormat format) {
    picture.SetXDPI(200);
    picture.SetYDPI(150);
    return imagekit_test::WriteTestFile(folder_.path(), name, imagekit_test::Encoded(picture, format));
  }
  testsupport::ScratchFolder folder_;
};

TEST_F(StreamedLoad, GivesTheWholeRoadsPixels) {
  CxImage withAlpha = imagekit_test::MakeRgbPicture(401, 301);
  imagekit_test::AddAlphaRamp(withAlpha);
  CxImage greyWithAlpha = imagekit_test::MakeGreyPicture(401, 301);
  imagekit_test::AddAlphaRamp(greyWithAlpha);
  const auto rgbPng = Write("rgb.png", imagekit_test::MakeRgbPicture(401, 301), imagekit::kFormatPng);
  const auto rgbaPng = Write("rgba.png", withAlpha, imagekit::kFormatPng);
  const auto greyPng = Write("grey.png", imagekit_test::MakeGreyPicture(401, 301), imagekit::kFormatPng);
  const auto greyAlphaPng = Write("grey-alpha.png", greyWithAlpha, imagekit::kFormatPng);
  const auto rgbJpeg = Write("rgb.jpg", imagekit_test::MakeRgbPicture(401, 301), imagekit::kFormatJpeg);
  const auto greyJpeg = Write("grey.jpg", imagekit_test::MakeGreyPicture(401, 301), imagekit::kFormatJpeg);
  struct Case {
    std::filesystem::path path;
    ImageFormat format;
    PictureSize target;
    int method;
    bool disableAveraging;
  };
  // The cases cover RGB and grey with and without alpha, shrinking far below the source, keeping
  // one side, enlarging, several interpolation methods and both averaging settings. Each is
  // compared against Resample2 on the same file.
  const Case cases[] = {
      {rgbPng, imagekit::kFormatPng, {97, 73}, imagekit::kInterpolationBicubicSoft, true},
      {rgbPng, imagekit::kFormatPng, {97, 73}, imagekit::kInterpolationBicubicSoft, false},
      {rgbPng, imagekit::kFormatPng, {13, 5}, imagekit::kInterpolationBicubicSoft, false},  // wide kernels
      {rgbPng, imagekit::kFormatPng, {401, 40}, imagekit::kInterpolationBilinear, true},  // one side kept
      {rgbPng, imagekit::kFormatPng, {500, 380}, imagekit::kInterpolationLanczos, true},  // enlarged
      {rgbaPng, imagekit::kFormatPng, {150, 101}, imagekit::kInterpolationBicubicSoft, true},
      {greyPng, imagekit::kFormatPng, {150, 101}, imagekit::kInterpolationBicubicSoft, false},
      {greyAlphaPng, imagekit::kFormatPng, {33, 250}, imagekit::kInterpolationBicubicSoft, true},
      {rgbJpeg, imagekit::kFormatJpeg, {97, 73}, imagekit::kInterpolationBicubicSoft, true},    // an eighth
      {rgbJpeg, imagekit::kFormatJpeg, {101, 76}, imagekit::kInterpolationBicubicSoft, true},   // a quarter
      {rgbJpeg, imagekit::kFormatJpeg, {201, 151}, imagekit::kInterpolationBicubicSoft, true},  // a half, as is
      {rgbJpeg, imagekit::kFormatJpeg, {300, 200}, imagekit::kInterpolationLanczos, false},     // full scale
      {greyJpeg, imagekit::kFormatJpeg, {60, 45}, imagekit::kInterpolationBicubicSoft, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string() + " to " + std::to_string(c.target.width) + "x" +
                 std::to_string(c.target.height));
    // Both roads read the same file with the same target, method and averaging flag. Any pixel
    // difference therefore comes from the streamed road itself.
    const CxImage expected = LoadedWhole(c.path, c.format, c.target, c.method, c.disableAveraging);
    CxImage streamed;
    PictureSize full;
    ASSERT_TRUE(imagekit::LoadResampled(
        streamed, c.path, c.format, [&](PictureSize) { return c.target; }, c.method, c.disableAveraging, &full));
    EXPECT_TRUE(imagekit_test::SamePixels(expected, streamed));
    EXPECT_EQ(streamed.GetBpp(), expected.GetBpp());
    EXPECT_EQ(streamed.AlphaIsValid(), expected.AlphaIsValid());
    EXPECT_EQ(streamed.IsGrayScale(), expected.IsGrayScale());
    // full is the undecoded 401 x 301 even for the JPEG cases, whose whole road decodes them
    // reduced.
    EXPECT_EQ(full, (PictureSize{401, 301}));
    EXPECT_EQ(streamed.GetType(), c.format);
    EXPECT_EQ(streamed.GetXDPI(), expected.GetXDPI());
    EXPECT_EQ(streamed.GetYDPI(), expected.GetYDPI());
    EXPECT_EQ(streamed.GetExifOrientation(), expected.GetExifOrientation());
    EXPECT_EQ(streamed.GetSourcePath(), c.path);
  }
}

// Every case must make LoadResampled return false without touching the image: the 3 x 2 picture
// and the error text set beforehand must both survive. That is what lets a caller fall back to the
// whole road with nothing to undo.
TEST_F(StreamedLoad, LeavesWhatDoesNotStreamToTheWholeRoad) {
  CxImage interlaced = imagekit_test::MakeRgbPicture(64, 48);
  interlaced.SetCodecOption(1, imagekit::kFormatPng);
  const auto interlacedPng = Write("interlaced.png", interlaced, imagekit::kFormatPng);
  const auto palettePng = Write("palette.png", imagekit_test::MakePalettePicture(64, 48, 8), imagekit::kFormatPng);
  const auto png = Write("plain.png", imagekit_test::MakeRgbPicture(64, 48), imagekit::kFormatPng);
  const auto jpeg = Write("plain.jpg", imagekit_test::MakeRgbPicture(64, 48), imagekit::kFormatJpeg);
  const auto bmp = Write("plain.bmp", imagekit_test::MakeRgbPicture(64, 48), imagekit::kFormatBmp);
  CxImage picture = imagekit_test::MakeRgbPicture(64, 48);
  std::vector<std::uint8_t> pngBytes = imagekit_test::Encoded(picture, imagekit::kFormatPng);
  std::vector<std::uint8_t> jpegBytes = imagekit_test::Encoded(picture, imagekit::kFormatJpeg);
  // Keeping two thirds of each encoding gives files that start normally but end short.
  pngBytes.resize(pngBytes.size() * 2 / 3);
  jpegBytes.resize(jpegBytes.size() * 2 / 3);
  const auto cutPng = imagekit_test::WriteTestFile(folder_.path(), "cut.png", pngBytes);
  const auto cutJpeg = imagekit_test::WriteTestFile(folder_.path(), "cut.jpg", jpegBytes);
  struct Case {
    const char* name;
    std::filesystem::path path;
    ImageFormat format;
    PictureSize target;
    int method;
  };
  // Besides layouts and formats the streamed road declines (interlaced, palette, BMP), the cases
  // cover a target equal to the source size, nearest-pixel interpolation, a format code that does
  // not match the content, cut files and a missing file.
  const Case cases[] = {
      {"interlaced PNG", interlacedPng, imagekit::kFormatPng, {16, 12}, imagekit::kInterpolationBicubicSoft},
      {"palette PNG", palettePng, imagekit::kFormatPng, {16, 12}, imagekit::kInterpolationBicubicSoft},
      {"no resample", png, imagekit::kFormatPng, {64, 48}, imagekit::kInterpolationBicubicSoft},
      {"JPEG, no resample", jpeg, imagekit::kFormatJpeg, {64, 48}, imagekit::kInterpolationBicubicSoft},
      {"nearest pixel", png, imagekit::kFormatPng, {16, 12}, imagekit::kInterpolationNearest},
      {"PNG named as JPEG", png, imagekit::kFormatJpeg, {16, 12}, imagekit::kInterpolationBicubicSoft},
      {"JPEG named as PNG", jpeg, imagekit::kFormatPng, {16, 12}, imagekit::kInterpolationBicubicSoft},
      {"another format", bmp, imagekit::kFormatBmp, {16, 12}, imagekit::kInterpolationBicubicSoft},
      {"cut PNG", cutPng, imagekit::kFormatPng, {16, 12}, imagekit::kInterpolationBicubicSoft},
      {"cut JPEG", cutJpeg, imagekit::kFormatJpeg, {16, 12}, imagekit::kInterpolationBicubicSoft},
      {"missing file", folder_.path() / "none.png", imagekit::kFormatPng, {16, 12},
       imagekit::kInterpolationBicubicSoft},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh 3 x 2 picture, so one case's outcome cannot hide another's.
    CxImage image = imagekit_test::MakeRgbPicture(3, 2);
    image.SetLastError("before");
    EXPECT_FALSE(imagekit::LoadResampled(
        image, c.path, c.format, [&](PictureSize) { return c.target; }, c.method, true))
        << c.name;
    EXPECT_TRUE(imagekit_test::SamePixels(imagekit_test::MakeRgbPicture(3, 2), image)) << c.name;
    EXPECT_EQ(image.GetLastError(), "before") << c.name;
  }
}

// A photo-like picture without fine detail: slow waves of colour.
CxImage SmoothPicture(std::uint32_t width, std::uint32_t height) {
  // Every channel stays within 0..255 before the cast, so nothing wraps. Red is 128 ± 100, green
  // runs from 40 to just under 220, and blue is 128 ± 90. The long wave periods keep detail coarse
  // enough that a reduced decode loses little.
  CxImage picture;
  picture.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = picture.GetRow(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 97.0) * std::cos(y / 131.0));
      row[3 * x + 1] = static_cast<std::uint8_t>(40 + 180.0 * y / height);
      row[3 * x + 2] = static_cast<std::uint8_t>(128 + 90 * std::cos((x + y) / 157.0));
    }
  }
  return picture;
}

// The reference decodes the JPEG at full size with Load, not LoadForResample, before resampling,
// so the check measures what a reduced decode costs. The bound applies to the mean of each pixel's
// largest channel difference and is under 2 levels.
TEST_F(StreamedLoad, ShrinkOnLoadStaysCloseToTheFullDecode) {
  const auto jpeg = Write("smooth.jpg", SmoothPicture(1600, 1200), imagekit::kFormatJpeg);
  // The three targets call for different amounts of reduction of 1600 x 1200, and 190 x 143 does
  // not divide the source evenly.
  for (const PictureSize target : {PictureSize{400, 300}, PictureSize{190, 143}, PictureSize{640, 480}}) {
    CxImage full;
    ASSERT_TRUE(full.Load(jpeg, imagekit::kFormatJpeg));
    ASSERT_TRUE(imagekit::Resample2(full, static_cast<std::int32_t>(target.width),
                                    static_cast<std::int32_t>(target.height), imagekit::kInterpolationBicubicSoft,
                                    imagekit::kOverflowRepeat, nullptr, true));
    CxImage streamed;
    ASSERT_TRUE(imagekit::LoadResampled(
        streamed, jpeg, imagekit::kFormatJpeg, [&](PictureSize) { return target; },
        imagekit::kInterpolationBicubicSoft, true));
    EXPECT_LT(imagekit_test::MeanError(full, streamed), 2.0) << target.width;
  }
}

}  // namespace
