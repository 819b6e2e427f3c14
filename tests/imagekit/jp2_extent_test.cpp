/*
 * Builds JPEG 2000 codestreams and JP2 box files by hand and checks what ReadJp2Extent finds: the
 * size, the tile count, or nothing for cut, empty or malformed input. It then checks that the
 * decoder refuses a small file declaring thousands of tiles, and one too wide, each with its own
 * message. Codestream writes the SIZ fields and Box wraps bytes in a box, which Jp2File places
 * after the signature and file-type boxes.
 */
#include "imagekit/formats/jp2/jp2_extent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "imagekit/byte_writer.h"
#include "imagekit/image.h"

namespace {

using imagekit::Jp2Extent;
using imagekit::ReadJp2Extent;
using ByteList = std::vector<std::uint8_t>;

void AppendBe32(ByteList& out, std::uint32_t value) { imagekit::ByteWriter(out).U32Be(value); }

struct Siz {
  // SIZ field order: image extent, image origin, tile size, tile origin; the image's width is
  // right - left and its height bottom - top.
  std::uint32_t right, bottom, left = 0, top = 0, tileWidth, tileHeight, tileLeft = 0, tileTop = 0;
};

// SOC, then a SIZ segment of one 8-bit component.
ByteList Codestream(const Siz& siz) {
  // SOC marker, then the SIZ marker with length 0x29 = 41 (2 length + 2 capability + 32 for the
  // eight fields + 2 component count + 3 for the one component), then capabilities 0.
  ByteList out = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00};
  for (std::uint32_t value : {siz.right, siz.bottom, siz.left, siz.top, siz.tileWidth, siz.tileHeight,
                              siz.tileLeft, siz.tileTop}) {
    AppendBe32(out, value);
  }
  // One component whose depth byte 7 means 8-bit unsigned, sampled 1 x 1.
  out.insert(out.end(), {0x00, 0x01, 0x07, 0x01, 0x01});
  return out;
}

ByteList Box(std::uint32_t type, const ByteList& contents, bool extendedLength = false) {
  ByteList out;
  // Length 1 signals a 64-bit length after the type; its high word is 0 and its low word counts
  // the 16 header bytes plus the contents.
  if (extendedLength) {
    AppendBe32(out, 1);
    AppendBe32(out, type);
    AppendBe32(out, 0);
    AppendBe32(out, static_cast<std::uint32_t>(contents.size() + 16));
  } else {
    AppendBe32(out, static_cast<std::uint32_t>(contents.size() + 8));
    AppendBe32(out, type);
  }
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

ByteList Jp2File(const ByteList& codestreamBox) {
  ByteList out = Box(0x6A502020, {0x0D, 0x0A, 0x87, 0x0A});
  const ByteList type = Box(0x66747970, {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), codestreamBox.begin(), codestreamBox.end());
  return out;
}

constexpr std::uint32_t kCodestreamBox = 0x6A703263;

TEST(Jp2Extent, ReadsTheSizeMarkerOfBareAndBoxedCodestreams) {
  const ByteList small = Codestream({.right = 8, .bottom = 12, .tileWidth = 16, .tileHeight = 12});
  ByteList lastBoxToTheEnd = Jp2File({});
  // A box length of 0 means the box runs to the end of the file.
  AppendBe32(lastBoxToTheEnd, 0);
  AppendBe32(lastBoxToTheEnd, kCodestreamBox);
  lastBoxToTheEnd.insert(lastBoxToTheEnd.end(), small.begin(), small.end());
  const struct {
    const char* name;
    ByteList file;
    std::optional<Jp2Extent> expected;
  } cases[] = {
      {"bare", small, Jp2Extent{8, 12, 1}},
      {"wide picture of tiny tiles",
       Codestream({.right = 524288, .bottom = 12, .tileWidth = 16, .tileHeight = 12}),
       Jp2Extent{524288, 12, 32768}},
      {"origins", Codestream({.right = 100, .bottom = 50, .left = 20, .top = 10, .tileWidth = 32, .tileHeight = 64}),
       Jp2Extent{80, 40, 4}},
      {"boxed", Jp2File(Box(kCodestreamBox, small)), Jp2Extent{8, 12, 1}},
      {"boxed, 64-bit box length", Jp2File(Box(kCodestreamBox, small, true)), Jp2Extent{8, 12, 1}},
      {"boxed, last box runs to the end", lastBoxToTheEnd, Jp2Extent{8, 12, 1}},
      {"cut in the size marker", ByteList(small.begin(), small.begin() + 30), std::nullopt},
      {"empty picture", Codestream({.right = 8, .bottom = 12, .left = 8, .tileWidth = 16, .tileHeight = 12}),
       std::nullopt},
      {"zero tile width", Codestream({.right = 8, .bottom = 12, .tileWidth = 0, .tileHeight = 12}), std::nullopt},
      {"box longer than the file", Jp2File(ByteList{0, 0, 1, 0, 0x6A, 0x70, 0x32, 0x63}), std::nullopt},
      {"no codestream box", Jp2File({}), std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<Jp2Extent> extent = ReadJp2Extent(c.file);
    ASSERT_EQ(extent.has_value(), c.expected.has_value()) << c.name;
    if (!extent) continue;
    EXPECT_EQ(extent->width, c.expected->width) << c.name;
    EXPECT_EQ(extent->height, c.expected->height) << c.name;
    EXPECT_EQ(extent->tiles, c.expected->tiles) << c.name;
  }
}

// 4,095 declared tiles in 186 bytes: refused before the decoder lays them out (eight times as
// many took it seconds and 400 MB); a picture too wide is refused before it too.
TEST(Jp2Extent, MoreTilesThanTheFileCanHoldAreRefused) {
  // 65520/16 = 4095 tiles in one row, with the file padded with zeros to 186 bytes.
  ByteList file = Codestream({.right = 65520, .bottom = 12, .tileWidth = 16, .tileHeight = 12});
  file.resize(186, 0);
  CxImage image;
  EXPECT_FALSE(image.Decode(file, imagekit::kFormatJp2));
  EXPECT_EQ(image.GetLastError(), "JPEG 2000: the file is truncated or damaged (too short for the tiles it declares)");

  // ReadJp2Extent accepts this width, so the refusal here comes from the decoder's size limit.
  ByteList wide = Codestream({.right = 524288, .bottom = 12, .tileWidth = 16, .tileHeight = 12});
  wide.resize(186, 0);
  EXPECT_FALSE(image.Decode(wide, imagekit::kFormatJp2));
  EXPECT_EQ(image.GetLastError(), "JPEG 2000: image too large: 524288 x 12");
}

}  // namespace
