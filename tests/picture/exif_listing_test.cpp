/*
 * Checks the EXIF listing against small TIFF blocks built with the exif_test helpers, in both byte
 * orders. Each block is listed either as rows of name, directory number and value, or as padded
 * text. The tests pin down how values are formatted and when unknown tags appear. They also cover
 * how damage ends a listing, how a self-referencing maker note is followed, and that a JPEG yields
 * a listing only through an EXIF APP1. The unknown-tag switch is global, so its test turns it off
 * again before asserting anything.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "picture/exif/exif_listing.h"
#include "tests/picture/exif_test_block.h"

namespace picture::exif {
namespace {

using exif_test::ByteVector;
using exif_test::ExifWithDirectories;
using exif_test::Segment;
using exif_test::TestDirectory;
using exif_test::TestEntry;

// TIFF field type codes, written into each test entry.
constexpr std::uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSignedRational = 10;

// A thumbnail's frame header only: 8 x 6 pixels, 3 components of 8 bits.
const ByteVector kThumbnail = [] {
  ByteVector jpeg{0xFF, 0xD8};
  // Frame payload: precision 8, height 6 and width 8 as two-byte values, then 3 components, each
  // with an id, a sampling byte and a table byte; the size row is read from here.
  const ByteVector frame = Segment(0xC0, {8, 0, 6, 0, 8, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
  jpeg.insert(jpeg.end(), frame.begin(), frame.end());
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}();

// IFD0 with a pointer to the EXIF directory, then the thumbnail's directory.
ByteVector CameraBlock(bool big) {
  // The zero-padded maker string is listed as "Tam", and the LONG width 0x00018000 is listed as
  // 98304 pixels.
  TestDirectory ifd0{{{0x010F, kAscii, {}, {'T', 'a', 'm', 0, 0, 0, 0, 0}},
                      {0x0112, kShort, {6}},
                      {0x011A, kRational, {72, 1}},
                      {0x0100, kLong, {0x00018000}},
                      {0x8769, kLong, {}, {}, 1}},
                     2};
  // The APEX values become readable numbers: a shutter speed of 7966/1000 gives 2^7.966, about
  // 250, so "1/250 seconds"; aperture 2 gives sqrt(2)^2 = F2; max aperture 5 gives sqrt(2)^5 ≈
  // 5.66, shown as F5.7. Tags 0x0000 and 0xC4A5 produce no rows here.
  TestDirectory exif{{{0x829A, kRational, {1, 250}},
                      {0x9201, kSignedRational, {7966, 1000}},
                      {0x9202, kRational, {2, 1}},
                      {0x9205, kRational, {5, 1}},
                      {0x9208, kShort, {7}},
                      {0x9209, kShort, {25}},
                      {0x920A, kRational, {50, 1}},
                      {0x9101, kUndefined, {}, {1, 2, 3, 0}},
                      {0x0000, kShort, {1}},
                      {0xC4A5, kShort, {1}}}};
  // The offset entry's extra fields tie it to kThumbnail, which is passed as trailing data below.
  // The length entry holds kThumbnail's size, so the size row can be read from the thumbnail's
  // frame header.
  TestDirectory thumbnail{{{0x0103, kShort, {6}},
                           {0x0201, kLong, {}, {}, -1, 0},
                           {0x0202, kLong, {static_cast<std::uint32_t>(kThumbnail.size())}}}};
  return ExifWithDirectories(big, {ifd0, exif, thumbnail}, {kThumbnail});
}

std::vector<ExifRow> Rows(const ByteVector& block) {
  std::vector<ExifRow> rows;
  // Only the rows are kept; the text that ListExifBlock returns is dropped here.
  ListExifBlock(block, &rows);
  return rows;
}

TEST(ListExif, NamesAndValuesOfEveryDirectoryInBothByteOrders) {
  const std::vector<ExifRow> expected = {
      {L"Maker", 3, L"Tam"},
      {L"Orientation", 3, L"right top"},
      {L"X Resolution", 3, L"72"},
      {L"Image Width", 3, L"98304 pixels"},
      {L"Exposure time", 4, L"1/250 seconds"},
      {L"Shutter speed", 4, L"1/250 seconds"},
      {L"Aperture", 4, L"F2"},
      {L"Max aperture", 4, L"F5.7"},
      {L"Light source", 4, L" 7"},
      {L"Flash", 4, L"Flash fired, auto mode"},
      {L"Focal length", 4, L"50 mm"},
      {L"Component config.", 4, L"YCbCr"},
      {L" ", 0, L"=== Thombnail ==="},
      {L"Compression", 5, L"JPEG"},
      {L"Thombnail size", 5, L"8 x 6 pixels, 3 x 8 bits color"},
  };
  // Both byte orders must give identical rows, so each reader has to honour the block's byte
  // order.
  for (const bool big : {false, true}) {
    const std::vector<ExifRow> rows = Rows(CameraBlock(big));
    ASSERT_EQ(rows.size(), expected.size()) << big;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].name, expected[i].name) << big << " " << i;
      EXPECT_EQ(rows[i].image, expected[i].image) << big << " " << i;
      EXPECT_EQ(rows[i].value, expected[i].value) << big << " " << i;
    }
  }
}

TEST(ListExif, UnknownTagsOnlyWhenSwitchedOn) {
  TestDirectory ifd0{{{0x0112, kShort, {6}}, {0xC4A5, kShort, {1, 2}}, {0x0000, kShort, {1}},
                      {0xBEEF, kAscii, {}, {'x', 'y', 0, 0}}}};
  const ByteVector block = ExifWithDirectories(false, {ifd0});
  // With the switch off, only Orientation is listed; the other three tags are dropped.
  EXPECT_EQ(Rows(block).size(), 1u);
  // The switch is global state, so it is turned off again before the ASSERT below, which could
  // return early and leave it on for later tests.
  SetListUnknownExifTags(true);
  const std::vector<ExifRow> rows = Rows(block);
  const std::wstring text = ListExifBlock(block, nullptr);
  SetListUnknownExifTags(false);
  // Even with the switch on, tag 0x0000 is still absent, which is why there are three rows and not
  // four.
  ASSERT_EQ(rows.size(), 3u);
  // Unknown names carry the tag in lower-case hex. SHORT values are joined by a space, and the
  // ASCII value drops its trailing zeros.
  EXPECT_EQ(rows[1].name, L" **unknow c4a5 ");
  EXPECT_EQ(rows[1].image, 3);
  EXPECT_EQ(rows[1].value, L"1 2");
  EXPECT_EQ(rows[2].name, L" **unknow beef ");
  EXPECT_EQ(rows[2].value, L"xy");
  // Each name is indented by two spaces and padded so that its value starts at column 26. The
  // unknown names carry their own leading space, and a blank line closes the directory.
  EXPECT_EQ(text, L"  Orientation             right top\n"
                  L"   **unknow c4a5          1 2\n"
                  L"   **unknow beef          xy\n"
                  L"\n");
}

TEST(ListExif, TextFormPadsNamesAndSeparatesDirectories) {
  // Orientation 9 is out of range and is listed as "undefined"; the tab inside the ASCII value is
  // dropped, giving "AB".
  TestDirectory ifd0{{{0x0112, kShort, {9}}, {0x0131, kAscii, {}, {'A', '\t', 'B', 0}}}};
  const std::wstring text = ListExifBlock(ExifWithDirectories(false, {ifd0}), nullptr);
  EXPECT_EQ(text, L"  Orientation             undefined\n"
                  L"  Software                AB\n"
                  L"\n");
}

// Each case damages the camera block; the listing keeps what came before and says so.
TEST(ListExif, DamagedDirectoriesEndTheirListing) {
  struct Case {
    const char* what;
    TestDirectory ifd0;
    std::size_t cutTo;  // 0 keeps the whole block
    std::wstring expected;
  };
  const std::vector<Case> cases = {
      {"value past the end", {{{0x0112, kShort, {3}}, {0x0131, kAscii, {}, {}, -1, -1, 0xFFFF}}}, 0,
       L"  Orientation             bottom right\n***wrong data***\n"},
      {"value size overflowing 32 bits", {{{0x0112, kShort, {3}}, {0x011A, kRational, {1, 1}, {}, -1, -1, 0x20000000}}},
       0, L"  Orientation             bottom right\n***wrong data***\n"},
      {"directory cut", {{{0x0112, kShort, {3}}, {0x0112, kShort, {3}}}}, 6 + 8 + 2 + 12 + 8,
       L"  Orientation             bottom right\n***wrong data***\n"},
      {"EXIF directory outside", {{{0x0112, kShort, {3}}, {0x8769, kLong, {0xFFFFFFF0}}}}, 0,
       L"  Orientation             bottom right\n\n***wrong data***\n"},
  };
  for (const Case& c : cases) {
    ByteVector block = ExifWithDirectories(false, {c.ifd0});
    // A cutTo of 0 leaves the block whole.
    if (c.cutTo != 0) block.resize(c.cutTo);
    EXPECT_EQ(ListExifBlock(block, nullptr), c.expected) << c.what;
  }
}

TEST(ListExif, ThumbnailOutsideTheBlockHasNoSizeRow) {
  TestDirectory ifd0{{{0x0112, kShort, {1}}}, 1};
  // The thumbnail offset lies outside the block, so only the separator row appears and no size
  // row.
  TestDirectory thumbnail{{{0x0201, kLong, {0xFFFFFFF0}}, {0x0202, kLong, {0x20}}}};
  const std::vector<ExifRow> rows = Rows(ExifWithDirectories(true, {ifd0, thumbnail}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.back().value, L"=== Thombnail ===");
}

TEST(ListExif, MakerNoteListsItsDirectoryOnce) {
  // A maker note whose directory holds itself again.
  ByteVector note;
  exif_test::Put16(note, 2, false);
  for (const auto& [tag, type] : {std::pair{0x927C, kUndefined}, std::pair{0x0112, kShort}}) {
    exif_test::Put16(note, tag, false);
    exif_test::Put16(note, type, false);
    exif_test::Put32(note, tag == 0x927C ? 30 : 1, false);
    exif_test::Put32(note, tag == 0x927C ? 0 : 5, false);  // patched below
  }
  exif_test::Put32(note, 0, false);
  // IFD0 holds only the maker-note entry, whose 30 bytes are the note passed as trailing data.
  TestDirectory ifd0{{{0x927C, kUndefined, {}, {}, -1, 0, 30}}};
  ByteVector block = ExifWithDirectories(false, {ifd0}, {note});
  const std::size_t noteAt = block.size() - note.size();
  // Offsets count from the TIFF header, which sits 6 bytes after the start of the block.
  const auto noteOffset = static_cast<std::uint32_t>(noteAt - 6);
  // Writes the note's own offset, little-endian, into the value field of its first entry (2-byte
  // count, then 8 bytes of tag, type and count), so the note points back at itself.
  for (int i = 0; i < 4; ++i) block[noteAt + 2 + 8 + i] = static_cast<std::uint8_t>(noteOffset >> (8 * i));
  block.resize(block.size() + 8, 0);
  std::vector<ExifRow> rows;
  ListExifBlock(block, &rows);
  // The self-reference is followed only once: a single Orientation row, listed under directory 6,
  // with 5 shown as "left top".
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, L"Orientation");
  EXPECT_EQ(rows[0].image, 6);
  EXPECT_EQ(rows[0].value, L"left top");
}

TEST(ListExif, NothingWithoutAnExifApp1) {
  const ByteVector block = CameraBlock(false);
  const auto jpeg = [](const ByteVector& segment) {
    ByteVector out{0xFF, 0xD8};
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), {0xFF, 0xDA, 0, 2, 0xFF, 0xD9});
    return std::string(out.begin(), out.end());
  };
  ByteVector notExif = block;
  // Breaks the leading Exif header, so this APP1 no longer counts as EXIF.
  notExif[4] = 'X';
  // The three inputs are an EXIF block in an APP0, an APP1 with a broken header, and a file that
  // is not a JPEG at all.
  for (const std::string& file : {jpeg(Segment(0xE0, block)), jpeg(Segment(0xE1, notExif)), std::string("GIF89a")}) {
    std::istringstream in(file);
    std::vector<ExifRow> rows;
    EXPECT_EQ(ListExif(in, &rows), L"");
    EXPECT_TRUE(rows.empty());
  }
  std::istringstream in(jpeg(Segment(0xE1, block)));
  // With a null row vector the text is still returned.
  EXPECT_NE(ListExif(in, nullptr).find(L"  Flash                   Flash fired, auto mode\n"), std::wstring::npos);
}

}  // namespace
}  // namespace picture::exif
