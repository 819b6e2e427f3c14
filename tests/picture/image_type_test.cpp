// Format codes from file names, the writable formats, and loading any accepted picture.
#include <gtest/gtest.h>

#include "imagekit/file_bytes.h"
#include "picture/image_type.h"
#include "picture/load_any_image.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;

// Extensions match in any letter case (JPG, NEF, Png). A dot in a folder name is not an extension,
// and only the last extension counts, so b.tar.gz gives 0. Several raw-camera extensions share
// code 19, and unknown or missing extensions give 0.
TEST(GetImageTypeFromPath, NamesGiveTheirFormatCodes) {
  const struct {
    const wchar_t* name;
    ImageFormat code;
  } cases[] = {
      {L"IMG_1.JPG", 3},      {L"a.jpeg", 3},         {L"a.jpe", 3},          {L"a.tiff", 6},
      {L"a.heic", 20},        {L"a.heif", 20},        {L"a.webp", 21},        {L"a.avif", 23},
      {L"a.wbmp", 9},         {L"a.NEF", 19},         {L"a.dpx", 19},         {L"a.srf", 19},
      {L"a.avifs", 0},        {L"a.jfif", 0},         {L"C:\\photos.2020\\picture", 0},
      {L"/photos.2020/picture", 0}, {L"picture", 0},  {L"a.", 0},             {L"a.r", 0},
      {L"a.ne", 0},           {L"a.psd", 22},         {L"a.bmp", 1},          {L"a.gif", 2},
      {L"a.png", 4},          {L"a.mng", 17},         {L"a.jng", 17},         {L"a.ico", 5},          {L"a.cur", 5},
      {L"a.tga", 7},          {L"a.pcx", 8},          {L"a.wmf", 10},         {L"a.emf", 10},
      {L"a.jp2", 11},         {L"a.j2k", 11},         {L"a.jpc", 12},         {L"a.j2c", 12},
      {L"a.pgx", 13},         {L"a.pnm", 14},         {L"a.pgm", 14},         {L"a.ppm", 14},
      {L"a.ras", 15},         {L"a.Png", 4},          {L"b.tar.gz", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetImageTypeFromPath(c.name), c.code) << c.name;
  // A narrow path with non-ASCII UTF-8 characters and the upper-case .JPE extension still gives 3.
  EXPECT_EQ(ImageTypeOfFile("/tmp/\xC3\xA9t\xC3\xA9.JPE"), 3);
}

TEST(IsWritableImageType, ExactlyTheWrittenFormats) {
  // The loop runs from -1 to 24 to cover codes outside the known range. Only 1, 2, 3, 4, 6, 7, 8
  // and 21 are writable.
  for (ImageFormat code = -1; code <= 24; ++code) {
    const bool writable = code == 1 || code == 2 || code == 3 || code == 4 || code == 6 || code == 7 || code == 8 ||
                          code == 21;
    EXPECT_EQ(IsWritableImageType(code), writable) << code;
  }
}

// Each test gets its own scratch folder and a 9x5 RGB source picture.
class LoadAnyImageTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return imagekit_test::WriteTestFile(scratch_.path(), name, bytes);
  }
  testsupport::ScratchFolder scratch_;
  CxImage picture_ = imagekit_test::MakeRgbPicture(9, 5);
};

TEST_F(LoadAnyImageTest, LoadsByTheNamesFormat) {
  const auto path = Write("p.png", imagekit_test::Encoded(picture_, kFormatPng));
  CxImage read;
  ASSERT_TRUE(LoadAnyImage(path, read));
  EXPECT_TRUE(imagekit_test::SamePixels(picture_, read));
  EXPECT_EQ(read.GetSourcePath(), path);
}

TEST_F(LoadAnyImageTest, UnknownNamesAndEmptyPathsLeaveTheImageAsItWas) {
  // PNG bytes under an unknown extension are refused, so the format is chosen by the name, not the
  // content. The held 3x2 picture keeps its size and gets no source path.
  const auto path = Write("p.xyz", imagekit_test::Encoded(picture_, kFormatPng));
  CxImage held = imagekit_test::MakeRgbPicture(3, 2);
  EXPECT_FALSE(LoadAnyImage(path, held));
  EXPECT_FALSE(LoadAnyImage({}, held));
  EXPECT_EQ(held.GetWidth(), 3u);
  EXPECT_TRUE(held.GetSourcePath().empty());
}

// A damaged PNG, PNG bytes named .webp and a missing file each fail. Unlike an unknown name, each
// leaves the held picture invalid instead of keeping the earlier 3x2 one.
TEST_F(LoadAnyImageTest, AFailedLoadNeverPassesAnEarlierPictureOff) {
  const auto damaged = Write("damaged.png", std::vector<std::uint8_t>(40, 0x11));
  const auto webp = Write("p.webp", imagekit_test::Encoded(picture_, kFormatPng));
  for (const auto& path : {damaged, webp, scratch_.path() / "missing.bmp"}) {
    CxImage held = imagekit_test::MakeRgbPicture(3, 2);
    EXPECT_FALSE(LoadAnyImage(path, held)) << path;
    EXPECT_FALSE(held.IsValid()) << path;
  }
}

}  // namespace
