/*
 * Tests the size-driven JPEG reduction. JpegShrinkScale picks a decode scale from a source size
 * and a target size. ReadJpegFrameSize takes the frame size straight from the encoded bytes
 * without decoding them. LoadForResample joins the two: once it knows the full size it asks a
 * callback for the target, then decodes a JPEG no smaller than that target. Each test builds its
 * own pictures in memory or in a scratch folder, so the tests share no state.
 */
#include "imagekit/ops/shrink_on_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "imagekit/formats/jpeg/jpeg_frame_size.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using imagekit::PictureSize;

// Each expected scale is the largest reduction whose rounded-up size still reaches the target on
// both sides. For example, 401 x 301 at an eighth gives 51 x 38, which exactly meets the 51 x 38
// target, so 8 is chosen. A target of 751 wide is one pixel past 6000 / 8 = 750, so that case
// falls back to 4.
TEST(JpegShrinkScale, ChoosesTheLargestReductionThatStillCovers) {
  struct Case {
    PictureSize source, target;
    unsigned scale;
  };
  const Case cases[] = {
      {{6000, 4000}, {1024, 683}, 4},  // 1500 x 1000
      {{6000, 4000}, {750, 500}, 8},   // exactly an eighth
      {{6000, 4000}, {751, 500}, 4},
      {{400, 300}, {200, 150}, 2},     // exactly half
      {{400, 300}, {201, 150}, 1},     // more than half
      {{401, 301}, {51, 38}, 8},       // 51 x 38 after rounding up
      {{400, 300}, {800, 600}, 1},     // enlarging
      {{400, 300}, {100, 300}, 1},     // one side kept
  };
  // The streamed message names the source and target, since EXPECT_EQ alone would not show which
  // row of the table failed.
  for (const Case& c : cases) {
    EXPECT_EQ(imagekit::JpegShrinkScale(c.source, c.target), c.scale)
        << c.source.width << "x" << c.source.height << " -> " << c.target.width << "x" << c.target.height;
  }
}

TEST(ReadJpegFrameSize, ReadsTheFrameAndRefusesDamage) {
  CxImage picture = imagekit_test::MakeRgbPicture(37, 21);
  const std::vector<std::uint8_t> jpeg = imagekit_test::Encoded(picture, imagekit::kFormatJpeg);
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(imagekit::ReadJpegFrameSize(jpeg, width, height));
  EXPECT_EQ(width, 37u);
  EXPECT_EQ(height, 21u);

  // ReadJpegFrameSize must refuse every one of these inputs rather than report a size. The last
  // input, appended below, is a real encoding cut short.
  std::vector<std::vector<std::uint8_t>> damaged = {
      {},
      {0xFF, 0xD8},
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08},                    // frame runs past the end
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0},              // length below 2
      {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9},              // image data before any frame
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x07, 0x08, 0x00, 0x00, 0x00, 0x05},  // zero height
      {0x89, 'P', 'N', 'G'},
  };
  damaged.emplace_back(jpeg.begin(), jpeg.begin() + 30);  // cut inside the header segments
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    // width and height are reused across cases and only the return value is checked, so what a
    // refusal leaves in them is not tested.
    EXPECT_FALSE(imagekit::ReadJpegFrameSize(damaged[i], width, height)) << "case " << i;
  }
}

// Covers the first 1024 bytes. Every prefix must either be refused or give the true 300 x 17.
// Every single changed byte only has to let the call return.
TEST(ReadJpegFrameSize, EveryCutAndFlippedByteIsReadSafely) {
  CxImage picture = imagekit_test::MakeRgbPicture(300, 17);
  const std::vector<std::uint8_t> jpeg = imagekit_test::Encoded(picture, imagekit::kFormatJpeg);
  // A picture shorter than 1024 bytes is walked in full.
  const std::size_t header = std::min<std::size_t>(jpeg.size(), 1024);
  for (std::size_t length = 0; length <= header; ++length) {
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(length));
    if (imagekit::ReadJpegFrameSize(cut, width, height)) {
      EXPECT_EQ(width, 300u) << length;
      EXPECT_EQ(height, 17u) << length;
    }
  }
  for (std::size_t at = 0; at < header; ++at) {
    std::vector<std::uint8_t> flipped(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(header));
    flipped[at] ^= 0xA5;
    std::uint32_t width = 0, height = 0;
    // The result is ignored because a changed byte may still produce some size; only that the call
    // returns is tested.
    imagekit::ReadJpegFrameSize(flipped, width, height);
  }
}

// The callback receives the full size and returns the target, so a JPEG is decoded at the smallest
// reduction that still covers the target. For example, 120 x 90 is larger than the quarter size of
// 100 x 75, so the half size 200 x 150 is decoded. A PNG is loaded whole whatever the target.
TEST(LoadForResample, JpegDecodesReducedOthersAtFullSize) {
  testsupport::ScratchFolder folder;
  CxImage picture = imagekit_test::MakeRgbPicture(400, 300);
  const auto write = [&](const char* name, ImageFormat format) {
    const std::vector<std::uint8_t> bytes = imagekit_test::Encoded(picture, format);
    std::ofstream(folder.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder.path() / name;
  };
  const auto jpeg = write("photo.jpg", imagekit::kFormatJpeg);
  const auto png = write("photo.png", imagekit::kFormatPng);
  struct Case {
    std::filesystem::path path;
    ImageFormat format;
    PictureSize target;
    PictureSize loaded;
  };
  // kFormatUnknown still reduces the JPEG. 50 x 30 is met at an eighth: 400 / 8 = 50 wide, and 300
  // / 8 = 37.5 rounded up to 38 high.
  const Case cases[] = {
      {jpeg, imagekit::kFormatJpeg, {100, 75}, {100, 75}},
      {jpeg, imagekit::kFormatJpeg, {120, 90}, {200, 150}},
      {jpeg, imagekit::kFormatJpeg, {300, 225}, {400, 300}},
      {jpeg, imagekit::kFormatUnknown, {50, 30}, {50, 38}},
      {png, imagekit::kFormatPng, {50, 30}, {400, 300}},
  };
  for (const Case& c : cases) {
    CxImage image;
    PictureSize full;
    PictureSize seen;
    ASSERT_TRUE(imagekit::LoadForResample(
        image, c.path, c.format,
        [&](PictureSize size) {
          seen = size;
          return c.target;
        },
        &full));
    EXPECT_EQ(image.GetWidth(), c.loaded.width) << c.path << " " << c.target.width;
    EXPECT_EQ(image.GetHeight(), c.loaded.height) << c.path << " " << c.target.width;
    // full reports the size before any reduction, even when a smaller one was decoded.
    EXPECT_EQ(full, (PictureSize{400, 300}));
    EXPECT_EQ(image.GetSourcePath(), c.path);
    EXPECT_EQ(image.GetJpegScale(), 1) << "the image's own scale stays";
  }
  CxImage missing;
  EXPECT_FALSE(imagekit::LoadForResample(missing, folder.path() / "none.jpg", imagekit::kFormatJpeg,
                                         [](PictureSize size) { return size; }));
  EXPECT_FALSE(missing.GetLastError().empty());
}

}  // namespace
