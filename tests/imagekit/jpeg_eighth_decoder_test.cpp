// Decoding at one eighth from the DC coefficients: the same pixels as libjpeg's own scaled
// decode, and every file it does not take (other kinds, damaged scans) left to libjpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagekit/formats/jpeg/jpeg_eighth_decoder.h"
#include "tests/imagekit/jpeg_test_file.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;
using Fixture = imagekit_test::JpegFixture;
using imagekit_test::SamePixels;

// libjpeg's own decode at one eighth, as grey or RGB.
CxImage LibjpegEighth(const std::vector<std::uint8_t>& bytes) {
  jpeg_decompress_struct decoder{};
  jpeg_error_mgr errors{};
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, bytes.data(), bytes.size());
  jpeg_read_header(&decoder, TRUE);
  const bool grey = decoder.jpeg_color_space == JCS_GRAYSCALE;
  decoder.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  decoder.scale_num = 1;
  decoder.scale_denom = 8;
  jpeg_start_decompress(&decoder);
  CxImage image;
  image.Create(decoder.output_width, decoder.output_height, grey ? 8 : 24);
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW rows[1] = {image.GetRow(decoder.output_scanline)};
    jpeg_read_scanlines(&decoder, rows, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  return image;
}

std::string Describe(const Fixture& f) {
  char text[160];
  std::snprintf(text, sizeof text, "%ux%u components %d sampling %dx%d quality %d restart %u optimised %d", f.width,
                f.height, f.components, f.lumaH, f.lumaV, f.quality, f.restartInterval, f.optimise);
  return text;
}

TEST(JpegEighthDecoder, GivesLibjpegsOwnPixels) {
  std::vector<Fixture> fixtures;
  for (const int components : {1, 3})
    for (const auto& [width, height] : {std::pair{8u, 8u}, {17u, 9u}, {1u, 300u}, {333u, 201u}})
      for (const unsigned restart : {0u, 1u, 7u})
        for (const bool optimise : {false, true})
          fixtures.push_back({width, height, components, 1, 1, 90, restart, optimise});
  // Subsampled chroma: 4:2:0 through the 2 x 2 inverse DCT, the others repeated.
  for (const auto& [h, v] : {std::pair{2, 2}, {2, 1}, {1, 2}, {4, 1}, {4, 2}, {3, 1}})
    for (const unsigned restart : {0u, 3u}) fixtures.push_back({259, 131, 3, h, v, 85, restart});
  // One component has one block per MCU whatever sampling it declares.
  fixtures.push_back({259, 131, 1, 2, 2, 85});
  fixtures.push_back({640, 480, 3, 1, 1, 100});  // long codes: the slow decoding path
  fixtures.push_back({640, 480, 1, 1, 1, 5});    // almost every block ends at once
  for (const Fixture& f : fixtures) {
    const std::vector<std::uint8_t> bytes = imagekit_test::EncodeJpeg(f);
    CxImage eighth;
    ASSERT_TRUE(DecodeJpegAtEighth(bytes, eighth)) << Describe(f);
    EXPECT_EQ(eighth.IsGrayScale(), f.components == 1) << Describe(f);
    EXPECT_TRUE(SamePixels(LibjpegEighth(bytes), eighth)) << Describe(f);
  }
  // Damaged quantisers push the means far out of range; libjpeg's range limit wraps them.
  // (Its 2 x 2 inverse DCT runs in 16-bit vector arithmetic, which overflows its own way.)
  for (const bool subsampled : {false, true}) {
    std::vector<std::uint8_t> bytes = imagekit_test::EncodeJpeg({96, 64, 3, subsampled ? 2 : 1, 1, 50});
    for (std::size_t i = 0; i + 5 < bytes.size(); ++i) {
      if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB) bytes[i + 5] = 255;  // each table's DC entry
    }
    CxImage eighth;
    ASSERT_TRUE(DecodeJpegAtEighth(bytes, eighth)) << subsampled;
    EXPECT_TRUE(SamePixels(LibjpegEighth(bytes), eighth)) << subsampled;
  }
}

TEST(JpegEighthDecoder, BlockMeansChromaMovesNothing) {
  // Flat 4:2:0 chroma blocks: their 2 x 2 inverse DCT is their mean, so the quick chroma
  // must give libjpeg's pixels too, each in its place.
  Fixture flat{250, 130, 3, 2, 2, 90};
  flat.tiles = true;
  const std::vector<std::uint8_t> bytes = imagekit_test::EncodeJpeg(flat);
  CxImage means;
  ASSERT_TRUE(DecodeJpegAtEighth(bytes, means, EighthChroma::kBlockMeans));
  EXPECT_TRUE(SamePixels(LibjpegEighth(bytes), means));
  // Busy chroma: block means stay near libjpeg's finer chroma.
  const std::vector<std::uint8_t> busy = imagekit_test::EncodeJpeg({256, 128, 3, 2, 2, 90});
  ASSERT_TRUE(DecodeJpegAtEighth(busy, means, EighthChroma::kBlockMeans));
  CxImage exact;
  ASSERT_TRUE(DecodeJpegAtEighth(busy, exact));
  EXPECT_TRUE(SamePixels(LibjpegEighth(busy), exact));
  EXPECT_FALSE(SamePixels(exact, means));
}

TEST(JpegEighthDecoder, ProgressiveFilesGiveTheMeansOfTheirFirstScan) {
  // libjpeg's progression sends the DC coefficients first without their lowest bit.
  for (const int components : {1, 3}) {
    for (const unsigned restart : {0u, 2u}) {
      Fixture f{203, 97, components, 1, 1, 90, restart};
      f.progressive = true;
      const std::vector<std::uint8_t> bytes = imagekit_test::EncodeJpeg(f);
      CxImage means;
      EXPECT_FALSE(DecodeJpegAtEighth(bytes, means)) << Describe(f);  // not libjpeg's pixels
      ASSERT_TRUE(DecodeJpegAtEighth(bytes, means, EighthChroma::kBlockMeans)) << Describe(f);
      EXPECT_TRUE(SamePixels(LibjpegEighth(bytes), means, 3)) << Describe(f);
    }
  }
}

TEST(JpegEighthDecoder, AFileReadInPiecesGivesWhatItsBytesGive) {
  testsupport::ScratchFolder folder;
  // Scans of several reads, with and without restart markers, and a head longer than the
  // first read (a 200 KB application segment before the frame).
  Fixture large{1500, 1000, 3, 2, 2, 95};
  Fixture restarts = large;
  restarts.restartInterval = 5;
  std::vector<std::uint8_t> longHead = imagekit_test::EncodeJpeg({300, 200});
  std::vector<std::uint8_t> segment(200 * 1024 + 4, 0x55);
  for (std::size_t i = 0; i < segment.size(); i += 65535 + 2) {
    const std::size_t length = std::min<std::size_t>(65535, segment.size() - i - 2);
    segment[i] = 0xFF, segment[i + 1] = 0xE2, segment[i + 2] = std::uint8_t(length >> 8),
    segment[i + 3] = std::uint8_t(length);
  }
  longHead.insert(longHead.begin() + 2, segment.begin(), segment.end());
  Fixture progressive = large;
  progressive.progressive = true;
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"large", imagekit_test::EncodeJpeg(large)},
      {"restarts", imagekit_test::EncodeJpeg(restarts)},
      {"long head", longHead},
      {"progressive", imagekit_test::EncodeJpeg(progressive)}};
  for (const auto& [name, bytes] : files) {
    ASSERT_GT(bytes.size(), 150'000u) << name;
    const std::filesystem::path path = imagekit_test::WriteTestFile(folder.path(), name + ".jpg", bytes);
    CxImage fromMemory, fromFile;
    ASSERT_TRUE(DecodeJpegAtEighth(bytes, fromMemory, EighthChroma::kBlockMeans)) << name;
    ASSERT_TRUE(DecodeJpegFileAtEighth(path, fromFile, EighthChroma::kBlockMeans)) << name;
    EXPECT_TRUE(SamePixels(fromMemory, fromFile)) << name;
    // Cut inside the scan, the file is left to libjpeg like the bytes; a progressive file
    // cut after its first scan still has every block's mean.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 3 / 4));
    const std::filesystem::path cutPath = imagekit_test::WriteTestFile(folder.path(), name + "-cut.jpg", cut);
    EXPECT_EQ(DecodeJpegFileAtEighth(cutPath, fromFile, EighthChroma::kBlockMeans), name == "progressive") << name;
  }
  CxImage none;
  EXPECT_FALSE(DecodeJpegFileAtEighth(folder.path() / "missing.jpg", none, EighthChroma::kBlockMeans));
  EXPECT_FALSE(DecodeJpegFileAtEighth(folder.path(), none, EighthChroma::kBlockMeans));
}

TEST(JpegEighthDecoder, OtherKindsAreLeftToTheFullDecoder) {
  std::vector<std::uint8_t> twelveBit = imagekit_test::EncodeJpeg({});
  for (std::size_t i = 0; i + 4 < twelveBit.size(); ++i) {
    if (twelveBit[i] == 0xFF && twelveBit[i + 1] == 0xC0) {
      twelveBit[i + 4] = 12;  // the frame's sample precision
      break;
    }
  }
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"progressive", imagekit_test::EncodeJpeg({.progressive = true})},
      {"arithmetic", imagekit_test::EncodeJpeg({.arithmetic = true})},
      {"CMYK", imagekit_test::EncodeJpeg({.components = 4})},
      {"RGB", imagekit_test::EncodeJpeg({.rgb = true})},
      {"12-bit", twelveBit},
  };
  for (const auto& [kind, bytes] : files) {
    CxImage eighth;
    EXPECT_FALSE(DecodeJpegAtEighth(bytes, eighth)) << kind;
    EXPECT_FALSE(eighth.IsValid()) << kind;
    if (kind == "12-bit") continue;  // nothing here reads it
    CxImage scaled;
    scaled.SetJpegScale(8);
    ASSERT_TRUE(scaled.Decode(bytes, kFormatJpeg)) << kind << ": " << scaled.GetLastError();
    EXPECT_EQ(scaled.GetWidth(), 8u) << kind;
    EXPECT_EQ(scaled.GetHeight(), 6u) << kind;
  }
}

// The entropy-coded bytes of the first scan: from after the SOS segment to the next marker.
std::pair<std::size_t, std::size_t> ScanBounds(const std::vector<std::uint8_t>& bytes) {
  std::size_t at = 2;
  while (!(bytes[at] == 0xFF && bytes[at + 1] == 0xDA)) at += 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
  const std::size_t start = at + 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
  std::size_t end = start;
  while (!(bytes[end] == 0xFF && bytes[end + 1] != 0x00 && (bytes[end + 1] < 0xD0 || bytes[end + 1] > 0xD7))) ++end;
  return {start, end};
}

TEST(JpegEighthDecoder, DamagedScansAreLeftToTheFullDecoder) {
  const Fixture plain{200, 120, 3, 2, 2, 90};
  const Fixture withRestarts{200, 120, 3, 2, 2, 90, 4};
  const std::vector<std::uint8_t> bytes = imagekit_test::EncodeJpeg(plain);
  const auto [start, end] = ScanBounds(bytes);

  std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(start + (end - start) / 2));
  std::vector<std::uint8_t> badCode = bytes;  // sixteen 1 bits are no code of any table
  badCode.insert(badCode.begin() + static_cast<long>(start), {0xFF, 0x00, 0xFF, 0x00});
  std::vector<std::uint8_t> earlyEnd = bytes;  // the scan data stops at once
  earlyEnd.erase(earlyEnd.begin() + static_cast<long>(start), earlyEnd.begin() + static_cast<long>(end));
  std::vector<std::uint8_t> restartMissing = imagekit_test::EncodeJpeg(withRestarts);
  const auto [restartStart, restartEnd] = ScanBounds(restartMissing);
  for (std::size_t i = restartStart; i + 1 < restartEnd; ++i) {
    if (restartMissing[i] == 0xFF && restartMissing[i + 1] == 0xD2) {
      restartMissing.erase(restartMissing.begin() + static_cast<long>(i), restartMissing.begin() + static_cast<long>(i + 2));
      break;
    }
  }
  std::vector<std::uint8_t> restartOutOfTurn = imagekit_test::EncodeJpeg(withRestarts);  // RST2 where RST1 belongs
  for (std::size_t i = restartStart; i + 1 < restartEnd; ++i) {
    if (restartOutOfTurn[i] == 0xFF && restartOutOfTurn[i + 1] == 0xD1) {
      restartOutOfTurn[i + 1] = 0xD2;
      break;
    }
  }
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"truncated", truncated},         {"bad code", badCode},
      {"no data", earlyEnd},            {"restart missing", restartMissing},
      {"restart out of turn", restartOutOfTurn}};
  for (const auto& [kind, damaged] : files) {
    CxImage eighth;
    EXPECT_FALSE(DecodeJpegAtEighth(damaged, eighth)) << kind;
    // The scaled decode ends as libjpeg's full decode does: repaired, or refused.
    CxImage scaled, full;
    scaled.SetJpegScale(8);
    const bool read = scaled.Decode(damaged, kFormatJpeg);
    EXPECT_EQ(read, full.Decode(damaged, kFormatJpeg)) << kind << ": " << scaled.GetLastError();
    if (read) {
      EXPECT_EQ(scaled.GetWidth(), 25u) << kind;
    }
  }
}

TEST(JpegEighthDecoder, DensityAndOrientationAreKept) {
  std::vector<std::uint8_t> bytes = imagekit_test::EncodeJpeg({});
  // JFIF density 300 x 150 per inch, then an APP1 EXIF block with orientation 6.
  bytes[13] = 1;
  bytes[14] = 300 >> 8, bytes[15] = 300 & 255, bytes[16] = 0, bytes[17] = 150;
  const std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                          1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  bytes.insert(bytes.begin() + 20, app1.begin(), app1.end());
  CxImage eighth;
  ASSERT_TRUE(DecodeJpegAtEighth(bytes, eighth));
  EXPECT_EQ(eighth.GetExifOrientation(), 6);
  EXPECT_EQ(eighth.GetXDPI(), 300);
  EXPECT_EQ(eighth.GetYDPI(), 150);
}

}  // namespace
