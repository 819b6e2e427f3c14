// Compressed RTF: the published examples (literals, a run that reads its own output, the end
// marker), the stored form, and values that must be refused or cut short.
#include <gtest/gtest.h>

#include "mail/rtf/rtf_decompressor.h"
#include "tests/mail/rtf/compressed_rtf_builder.h"

namespace {

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (const unsigned value : values) bytes += static_cast<char>(value);
  return bytes;
}

const std::string kHelloWorld =
    Bytes({0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7, 0x03,
           0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65,
           0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0});
const std::string kRepeatedRun = Bytes({0x1a, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xe2,
                                        0xd4, 0x4b, 0x51, 0x41, 0x00, 0x04, 0x20, 0x57, 0x58, 0x59, 0x5a, 0x0d, 0x6e,
                                        0x7d, 0x01, 0x0e, 0xb0});

TEST(RtfDecompressor, PublishedExamplesExpand) {
  EXPECT_EQ(brantic::DecompressRtf(kHelloWorld), "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
  EXPECT_EQ(brantic::DecompressRtf(kRepeatedRun), "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}");
}

TEST(RtfDecompressor, StoredAndLiteralFormsRoundTrip) {
  // 5000 is a multiple of 8 and is longer than the 4096-byte dictionary, so the marker's position
  // wraps to (207 + 5000) mod 4096 = 1111.
  for (const std::string& rtf : {std::string("{\\rtf1 a}"), std::string("{\\rtf1 eight!!}"), std::string(5000, 'x')}) {
    EXPECT_EQ(brantic::DecompressRtf(testsupport::StoredRtfProperty(rtf)), rtf);
    EXPECT_EQ(brantic::DecompressRtf(testsupport::LiteralCompressedRtfProperty(rtf)), rtf);
  }
}

TEST(RtfDecompressor, DamagedValuesAreRefusedOrCut) {
  // The header fields start at bytes 0 (size), 4 (raw size), 8 (form) and 12 (CRC). Byte 20 lies
  // in the CRC-covered contents. Byte 0 makes the size claim more than the value holds or less
  // than the 12 bytes it must cover. 15 bytes cannot even hold the header.
  std::string badCrc = kHelloWorld;
  badCrc[20] ^= 0x01;
  std::string unknownForm = kHelloWorld;
  unknownForm[8] = 'X';
  std::string sizeBeyondValue = kHelloWorld;
  sizeBeyondValue[0] = 0x7f;
  std::string sizeBelowHeader = kHelloWorld;
  sizeBelowHeader[0] = 0x05;
  for (const std::string& value : {badCrc, unknownForm, sizeBeyondValue, sizeBelowHeader, kHelloWorld.substr(0, 15),
                                   std::string()}) {
    EXPECT_EQ(brantic::DecompressRtf(value), std::nullopt);
  }
  // A raw size below the expanded length cuts the output; padding after the contents is ignored.
  std::string smallRaw = kRepeatedRun;
  // A raw size of 10 keeps exactly the first ten output characters.
  smallRaw[4] = 10;
  EXPECT_EQ(brantic::DecompressRtf(smallRaw), "{\\rtf1 WXY");
  // The size field bounds the read, so bytes after the contents are never decoded.
  EXPECT_EQ(brantic::DecompressRtf(kRepeatedRun + "padding"), "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}");
}

}  // namespace
