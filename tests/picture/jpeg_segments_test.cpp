/*
 * Tests the JPEG marker walk on hand-built byte streams, comparing the in-memory search with the
 * stream readers. It then checks copying a payload into a fixed buffer, and the size, description
 * and comment readers. Cases are joined from shared segments, so each differs from a good file by
 * one change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "picture/exif/jpeg_segments.h"
#include "picture/exif/jpeg_size.h"
#include "tests/picture/exif_test_block.h"

namespace picture::exif {
namespace {

using exif_test::ByteVector;
using exif_test::Segment;

ByteVector Join(std::initializer_list<ByteVector> parts) {
  ByteVector out;
  for (const ByteVector& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const ByteVector kStart{0xFF, 0xD8};
// A scan marker with length 2 and no header, two data bytes, then end of image.
const ByteVector kScan{0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9};
// 0xC4 lies inside C0 to CF, so the walk cases check that kStartOfFrameMarkers skips it and finds
// the C2 frame.
const ByteVector kTables = Segment(0xC4, {0, 1, 2, 3, 4, 5, 6});  // Huffman tables share the SOF range
// Precision 12, height 0x012C = 300, width 0x0258 = 600, and one component with sampling 0x11.
// This gives 600 x 300 pixels, 1 x 12 bits below.
const ByteVector kProgressiveFrame = Segment(0xC2, {12, 0x01, 0x2C, 0x02, 0x58, 1, 1, 0x11, 0});
const ByteVector kComment = Segment(0xFE, {'h', 'i', 0xC3, 0xA9});

std::istringstream File(const ByteVector& bytes) { return std::istringstream(std::string(bytes.begin(), bytes.end())); }

// The same walk in memory and read from a file stops at the same places.
TEST(JpegSegments, WalkStopsAtThePictureDataAndAtDamage) {
  struct Case {
    const char* what;
    ByteVector jpeg;
    bool found;
  };
  ByteVector longLength = Join({kStart, kTables, kProgressiveFrame});
  // Size minus frame size plus 3 is the frame's low length byte. 0x40 makes the segment 64 bytes
  // long, past the end of the data.
  longLength[longLength.size() - kProgressiveFrame.size() + 3] = 0x40;  // runs past the end
  const std::vector<Case> cases = {
      {"after another segment", Join({kStart, kTables, kProgressiveFrame, kScan}), true},
      {"after fill bytes", Join({kStart, {0xFF, 0xFF}, kProgressiveFrame, kScan}), true},
      {"behind the scan", Join({kStart, kTables, kScan, kProgressiveFrame}), false},
      {"no start of image", Join({kProgressiveFrame, kScan}), false},
      {"a byte other than FF", Join({kStart, {0x00}, kProgressiveFrame, kScan}), false},
      {"length past the end", longLength, false},
      {"length below 2", Join({kStart, {0xFF, 0xE0, 0x00, 0x01}, kProgressiveFrame}), false},
  };
  for (const Case& c : cases) {
    const auto inMemory = FindJpegSegment(c.jpeg, kStartOfFrameMarkers);
    EXPECT_EQ(inMemory.has_value(), c.found) << c.what;
    std::istringstream file = File(c.jpeg);
    const auto read = ReadJpegSegmentBySet(file, kStartOfFrameMarkers);
    EXPECT_EQ(read.has_value(), c.found) << c.what;
    if (c.found && inMemory && read) {
      EXPECT_EQ(inMemory->marker, 0xC2) << c.what;
      // The in-memory payload skips the marker and the two length bytes, while the stream reader
      // returns the whole segment.
      EXPECT_EQ(ByteVector(inMemory->payload.begin(), inMemory->payload.end()),
                ByteVector(kProgressiveFrame.begin() + 4, kProgressiveFrame.end()))
          << c.what;
      EXPECT_EQ(*read, kProgressiveFrame) << c.what;
    }
  }
}

TEST(JpegSegments, PayloadOfAMarkerFromAFile) {
  std::istringstream file = File(Join({kStart, kComment, kTables, kScan}));
  // Earlier segments are skipped to reach the asked marker, and an absent marker gives nothing.
  EXPECT_EQ(ReadJpegSegment(file, 0xC4), ByteVector(kTables.begin() + 4, kTables.end()));
  EXPECT_EQ(ReadJpegSegment(file, 0xFE), ByteVector(kComment.begin() + 4, kComment.end()));
  EXPECT_FALSE(ReadJpegSegment(file, 0xE1));
  // A payload cut short by the end of the file is not returned.
  const ByteVector whole = Join({kStart, kComment});
  // Dropping the last byte leaves the comment payload one byte short.
  std::istringstream cut = File(ByteVector(whole.begin(), whole.end() - 1));
  EXPECT_FALSE(ReadJpegSegment(cut, 0xFE));
}

TEST(JpegSegments, PayloadIntoABuffer) {
  struct Case {
    const char* what;
    ByteVector jpeg;
    std::size_t bufferSize;
    int expected;
  };
  const ByteVector withComment = Join({kStart, kTables, kComment, kScan});
  // Expected results: the bytes copied, capped at the buffer size; 0 when a scan or end of image
  // comes first; -1 for no start of image; -2 when the file ends first.
  const std::vector<Case> cases = {
      {"whole payload", withComment, 16, 4},
      {"cut to the buffer", withComment, 3, 3},
      {"scan first", Join({kStart, kTables, kScan, kComment}), 16, 0},
      {"end of image first", Join({kStart, {0xFF, 0xD9}, kComment}), 16, 0},
      {"after fill bytes before the scan", Join({kStart, {0xFF, 0xFF}, kScan}), 16, 0},
      {"not a JPEG", Join({kTables, kComment}), 16, -1},
      {"file ends first", Join({kStart, kTables}), 16, -2},
      {"payload cut short", ByteVector(withComment.begin(), withComment.end() - kScan.size() - 1), 16, -2},
  };
  for (const Case& c : cases) {
    std::istringstream file = File(c.jpeg);
    // The 0xAA fill shows which buffer bytes were left untouched.
    std::vector<std::uint8_t> buffer(c.bufferSize, 0xAA);
    EXPECT_EQ(ReadJpegSegmentInto(file, 0xFE, buffer), c.expected) << c.what;
    if (c.expected > 0) {
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.expected, kComment.begin() + 4)) << c.what;
      EXPECT_TRUE(std::all_of(buffer.begin() + c.expected, buffer.end(), [](auto b) { return b == 0xAA; }))
          << c.what;
    }
  }
}

TEST(JpegSize, FromTheFirstStartOfFrame) {
  const ByteVector jpeg = Join({kStart, kComment, kTables, kProgressiveFrame, kScan});
  EXPECT_EQ(GetJpegImageSizeFromMemory(jpeg), (JpegImageSize{600, 300}));
  std::istringstream file = File(jpeg);
  EXPECT_EQ(GetJpegImageSize(file), (JpegImageSize{600, 300}));
  EXPECT_EQ(FormatJpegSize(file), "600 x 300 pixels, 1 x 12 bits color");
  EXPECT_EQ(ReadJpegComment(file), L"hi\u00e9");
  // A frame header shorter than its six fields, or none at all.
  const ByteVector shortFrame = Join({kStart, Segment(0xC0, {8, 0, 1, 0, 1}), kScan});
  EXPECT_EQ(GetJpegImageSizeFromMemory(shortFrame), JpegImageSize{});
  // Without a frame the description is empty.
  EXPECT_EQ(FormatJpegSizeFromMemory(Join({kStart, kScan})), "");
  std::istringstream none = File(Join({kStart, kScan}));
  EXPECT_EQ(ReadJpegComment(none), L"");
}

}  // namespace
}  // namespace picture::exif
