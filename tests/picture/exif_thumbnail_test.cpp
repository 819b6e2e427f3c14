/*
 * Tests FindExifThumbnail on EXIF blocks built in memory, and the stream readers on a JPEG that
 * carries an APP1 thumbnail. WithThumbnail links an IFD0 with orientation 8 to a second directory
 * made of the given entries and places the thumbnail as blob 0, so an entry with blob index 0 gets
 * its real offset. The first test runs each entry shape in both byte orders; the second reads
 * bytes, bitmap and picture from one stream and checks the failing inputs.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "picture/exif/exif_thumbnail.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/picture/exif_test_block.h"

namespace picture::exif {
namespace {

using exif_test::ByteVector;
using exif_test::ExifWithDirectories;
using exif_test::TestDirectory;

// IFD0 (orientation 8) and a second directory whose offset and length entries are given.
ByteVector WithThumbnail(bool big, const ByteVector& thumbnail, std::vector<exif_test::TestEntry> entries) {
  // next = 1 links IFD0 to the second directory, the one holding the thumbnail entries.
  TestDirectory ifd0{{{0x0112, 3, {8}}}, 1};
  return ExifWithDirectories(big, {ifd0, TestDirectory{std::move(entries)}}, {thumbnail});
}

TEST(FindExifThumbnail, OnlyAThumbnailWhollyInsideTheBlock) {
  const ByteVector thumbnail{0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
  const auto size = static_cast<std::uint32_t>(thumbnail.size());
  struct Case {
    const char* what;
    std::vector<exif_test::TestEntry> entries;
    bool found;
  };
  // The SHORT case lists the length before the offset and still expects a find. In "offset
  // wrapping around", 0xFFFFFFF0 + 0x20 overflows 32 bits to 0x10, inside the block, yet nothing
  // must be found. In "RATIONAL length" the pair {size, 1} makes one type-5 value.
  const std::vector<Case> cases = {
      {"LONG entries", {{0x0201, 4, {}, {}, -1, 0}, {0x0202, 4, {size}}}, true},
      {"SHORT entries", {{0x0202, 3, {size}}, {0x0201, 3, {}, {}, -1, 0}}, true},
      {"length past the block", {{0x0201, 4, {}, {}, -1, 0}, {0x0202, 4, {size + 1}}}, false},
      {"offset wrapping around", {{0x0201, 4, {0xFFFFFFF0}}, {0x0202, 4, {0x20}}}, false},
      {"no length", {{0x0201, 4, {}, {}, -1, 0}}, false},
      {"RATIONAL length", {{0x0201, 4, {}, {}, -1, 0}, {0x0202, 5, {size, 1}}}, false},
  };
  for (const bool big : {false, true}) {
    for (const Case& c : cases) {
      const ByteVector block = WithThumbnail(big, thumbnail, c.entries);
      const auto found = FindExifThumbnail(block);
      // The message names the case and the byte order (0 little, 1 big).
      ASSERT_EQ(found.has_value(), c.found) << c.what << " " << big;
      if (found) {
        EXPECT_EQ(ByteVector(found->begin(), found->end()), thumbnail) << c.what;
      }
    }
  }
  // Without a second directory there is none.
  EXPECT_FALSE(FindExifThumbnail(ExifWithDirectories(false, {TestDirectory{{{0x0112, 3, {8}}, {0x0131, 2, {}, ByteVector(20, 'a')}}}})));
}

TEST(ReadExifThumbnailBitmap, DecodedWithTheMainPicturesOrientation) {
  CxImage small = imagekit_test::MakeRgbPicture(16, 12);
  const ByteVector thumbnail = imagekit_test::Encoded(small, imagekit::kFormatJpeg);
  // A minimal JPEG: start of image, a scan marker with length 2 and no header, then end of image.
  // The thumbnail goes in after the first two bytes, with orientation 8.
  const ByteVector jpeg = exif_test::WithExifThumbnail({0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}, thumbnail, 8);
  std::istringstream file(std::string(jpeg.begin(), jpeg.end()));
  EXPECT_EQ(ReadExifThumbnailBytes(file), thumbnail);
  ExifThumbnailInfo info;
  ASSERT_TRUE(ReadExifThumbnailBitmap(file, info));
  EXPECT_TRUE(info.decoded);
  // The orientation comes from the main picture's IFD0, while the width and height come from the
  // decoded 16x12 thumbnail.
  EXPECT_EQ(info.orientation, 8u);
  EXPECT_EQ(info.width, 16u);
  EXPECT_EQ(info.height, 12u);
  EXPECT_EQ(info.bitmap.GetWidth(), 16u);
  const std::optional<CxImage> picture = ReadExifThumbnailPicture(file);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetWidth(), 16u);
  EXPECT_EQ(picture->GetHeight(), 12u);
  // A file without a thumbnail, and one whose thumbnail is no picture, give none.
  std::istringstream plain(std::string("\xFF\xD8\xFF\xDA\x00\x02\xFF\xD9", 8));
  EXPECT_FALSE(ReadExifThumbnailPicture(plain));
  // The EXIF structure stays valid and only the thumbnail bytes, all 0x5A, fail to decode.
  const ByteVector notAPicture(thumbnail.size(), 0x5A);
  const ByteVector broken = exif_test::WithExifThumbnail({0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}, notAPicture, 1);
  std::istringstream brokenFile(std::string(broken.begin(), broken.end()));
  EXPECT_FALSE(ReadExifThumbnailPicture(brokenFile));
  // A thumbnail without a frame does not decode.
  ExifThumbnailInfo brokenInfo;
  // Start of image followed directly by end of image: no frame header gives a size.
  EXPECT_FALSE(DecodeJpegBitmap(ByteVector{0xFF, 0xD8, 0xFF, 0xD9}, brokenInfo));
  EXPECT_FALSE(brokenInfo.decoded);
  EXPECT_EQ(brokenInfo.width, 0u);
}

}  // namespace
}  // namespace picture::exif
