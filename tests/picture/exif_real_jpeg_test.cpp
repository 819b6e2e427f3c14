// The EXIF readers on a JPEG whose block another program wrote, checked against that
// program's own reading.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "picture/exif/exif_listing.h"
#include "picture/exif/exif_thumbnail.h"
#include "picture/exif/orientation_rewrite.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace picture::exif {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RealJpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    exiftool_ = imagekit_test::FindProgram("exiftool");
    // A skip in SetUp also skips the test body, so without exiftool no test here fails.
    if (exiftool_.empty()) GTEST_SKIP() << "exiftool is not installed (Debian package libimage-exiftool-perl)";
    CxImage picture = imagekit_test::MakeRgbPicture(64, 48);
    CxImage small = imagekit_test::MakeRgbPicture(16, 12);
    photo_ = imagekit_test::WriteTestFile(scratch_.path(), "photo.jpg", imagekit_test::Encoded(picture, imagekit::kFormatJpeg));
    thumbnail_ = imagekit_test::WriteTestFile(scratch_.path(), "thumb.jpg", imagekit_test::Encoded(small, imagekit::kFormatJpeg));
    // "#=" writes the raw number rather than a printed form, and the thumbnail is embedded from
    // thumb.jpg, so its bytes can be compared exactly later.
    Run({"-q", "-overwrite_original", "-Make=Tamcam", "-Model=T 1", "-Orientation#=6", "-ExposureTime=1/125",
         "-FNumber=2.8", "-ApertureValue=2.8", "-EXIF:Flash#=25", "-FocalLength=35", "-ISO=200",
         "-ThumbnailImage<=" + thumbnail_.string(), photo_.string()});
  }

  // The tool's values of the tags, one a line, as numbers.
  std::string Read(std::vector<std::string> tags, const fs::path& file) {
    // -n prints numbers and -s3 prints values only, one per line in the order asked; for example,
    // an exposure of 1/125 reads back as 0.008.
    tags.insert(tags.begin(), {"-n", "-s3"});
    tags.push_back(file.string());
    return Run(tags);
  }

  std::string Run(const std::vector<std::string>& arguments) {
    const fs::path output = scratch_.path() / "output.txt";
    std::string error;
    // Each call overwrites output.txt, so every Read sees only its own answer.
    EXPECT_TRUE(imagekit_test::RunProgram(exiftool_, arguments, &error, output)) << error;
    return ReadText(output);
  }

  testsupport::ScratchFolder scratch_;
  fs::path exiftool_;
  fs::path photo_;
  fs::path thumbnail_;
};

TEST_F(RealJpeg, ListedAsTheOtherReaderReadsIt) {
  ASSERT_EQ(Read({"-Make", "-Model", "-Orientation", "-ExposureTime", "-FNumber", "-EXIF:Flash", "-FocalLength", "-ISO"},
                 photo_),
            "Tamcam\nT 1\n6\n0.008\n2.8\n25\n35\n200\n");
  std::ifstream file(photo_, std::ios::binary);
  std::vector<ExifRow> rows;
  ListExif(file, &rows);
  std::map<std::wstring, std::wstring> values;
  // emplace keeps the first row of any name.
  for (const ExifRow& row : rows) values.emplace(row.name, row.value);
  const std::map<std::wstring, std::wstring> expected = {
      {L"Maker", L"Tamcam"},
      {L"Model", L"T 1"},
      {L"Orientation", L"right top"},
      {L"Exposure time", L"1/125 seconds"},
      {L"Fnumber", L"2.8"},
      {L"Aperture", L"F2.8"},
      {L"Flash", L"Flash fired, auto mode"},
      {L"Focal length", L"35 mm"},
      {L"Iso speed rating", L"200"},
      {L"Thombnail size", L"16 x 12 pixels, 3 x 8 bits color"},
  };
  // operator[] inserts an empty value for a missing name, so a row that was never listed fails the
  // comparison instead of throwing.
  for (const auto& [name, value] : expected) EXPECT_EQ(values[name], value) << std::string(name.begin(), name.end());
  EXPECT_EQ(GetExifOrientationFromFile(file), 6u);
  const auto thumbnail = ReadExifThumbnailBytes(file);
  ASSERT_TRUE(thumbnail);
  const std::string expectedThumbnail = ReadText(thumbnail_);
  // The embedded thumbnail must come back byte for byte as the file that exiftool embedded.
  EXPECT_EQ(std::string(thumbnail->begin(), thumbnail->end()), expectedThumbnail);
}

TEST_F(RealJpeg, RewrittenOrientationIsWhatTheOtherReaderSees) {
  const std::string text = ReadText(photo_);
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // Returns the old orientation, 6, and rewrites the bytes to 3 in place, as the check on the
  // written file shows.
  EXPECT_EQ(GetExifOrientation(bytes, 3), 6u);
  const fs::path turned = imagekit_test::WriteTestFile(scratch_.path(), "turned.jpg", bytes);
  // Make reads back unchanged, so the rewrite touched only the orientation.
  EXPECT_EQ(Read({"-Orientation", "-Make"}, turned), "3\nTamcam\n");
}

}  // namespace
}  // namespace picture::exif
