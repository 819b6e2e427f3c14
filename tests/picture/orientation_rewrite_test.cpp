#include <gtest/gtest.h>

#include <sstream>

#include "picture/exif/orientation_rewrite.h"
#include "tests/picture/exif_test_block.h"

namespace picture::exif {
namespace {

using exif_test::ByteVector;
using exif_test::ExifWithDirectories;
using exif_test::TestDirectory;
using exif_test::TestEntry;

ByteVector WithOrientation(bool big, std::uint16_t type, std::uint32_t value) {
  TestDirectory ifd0{{{0x0110, 2, {}, {'M', 0}}, {0x0112, type, {value}}, {0x0131, 2, {}, {'S', 0}}}};
  return ExifWithDirectories(big, {ifd0});
}

TEST(GetExifOrientation, RewritesTheEntryAsShortInTheBlocksOrder) {
  struct Case {
    std::uint16_t type;
    std::uint32_t stored;
  };
  for (const bool big : {false, true}) {
    for (const Case c : {Case{3, 6}, Case{4, 8}, Case{1, 5}, Case{9, 3}}) {
      ByteVector block = WithOrientation(big, c.type, c.stored);
      EXPECT_EQ(ReadExifOrientation(block), c.stored) << big << " " << c.type;
      EXPECT_EQ(GetExifOrientation(block, 1), c.stored) << big << " " << c.type;
      EXPECT_EQ(block, WithOrientation(big, 3, 1)) << big << " " << c.type;
    }
  }
}

TEST(GetExifOrientation, ZeroWithoutAnEntryAndInsideAJpeg) {
  // A RATIONAL orientation has no value; a count of 2 is not the entry.
  EXPECT_EQ(ReadExifOrientation(ExifWithDirectories(false, {TestDirectory{{{0x0112, 5, {6, 1}}}}})), 0u);
  TestDirectory pair{{{0x0112, 3, {6, 6}}, {0x0131, 2, {}, {'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}};
  EXPECT_EQ(ReadExifOrientation(ExifWithDirectories(false, {pair})), 0u);
  EXPECT_EQ(ReadExifOrientation(ByteVector(10, 0)), 0u);
  // A whole JPEG is searched for its APP1; a new value of 0 changes nothing.
  ByteVector jpeg{0xFF, 0xD8};
  const ByteVector app1 = exif_test::Segment(0xE1, WithOrientation(true, 3, 7));
  jpeg.insert(jpeg.end(), app1.begin(), app1.end());
  const ByteVector before = jpeg;
  EXPECT_EQ(GetExifOrientation(jpeg, 0), 7u);
  EXPECT_EQ(jpeg, before);
  std::istringstream file(std::string(jpeg.begin(), jpeg.end()));
  EXPECT_EQ(GetExifOrientationFromFile(file), 7u);
}

TEST(ComposeOrientation, TurnsAndMirrorsCompose) {
  EXPECT_EQ(ComposeOrientation(6, 1), 2);
  EXPECT_EQ(ComposeOrientation(3, 8), 6);
  EXPECT_EQ(ComposeOrientation(1, 0), 6);
  EXPECT_EQ(ComposeOrientation(2, 9), 9);
  EXPECT_EQ(ComposeOrientation(8, 5), 5);
  for (int o = 1; o <= 8; ++o) {
    // A right turn and a left turn, two half turns, or one mirror twice give the start back.
    EXPECT_EQ(ComposeOrientation(4, ComposeOrientation(1, o)), o);
    EXPECT_EQ(ComposeOrientation(3, ComposeOrientation(3, o)), o);
    EXPECT_EQ(ComposeOrientation(6, ComposeOrientation(6, o)), o);
    EXPECT_EQ(ComposeOrientation(7, ComposeOrientation(7, o)), o);
    // Two right turns are a half turn; both mirrors are a half turn too.
    EXPECT_EQ(ComposeOrientation(2, ComposeOrientation(1, o)), ComposeOrientation(3, o));
    EXPECT_EQ(ComposeOrientation(7, ComposeOrientation(6, o)), ComposeOrientation(3, o));
  }
}

}  // namespace
}  // namespace picture::exif
