// Thumbnails through the real decoders of every readable format, on small generated files.
#include <gtest/gtest.h>

#include <fstream>

#include "imagekit/file_bytes.h"
#include "picture/thumbs/make_thumbnail.h"
#include "picture/thumbs/thumbnail_source.h"
#include "platform/text.h"
#include "tests/picture/converter_fixtures.h"
#include "tests/picture/psd_test_file.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace picture_test;
using Bytes = std::vector<std::uint8_t>;

// Every generated file is 64 by 48, which is why most expected size texts read 64 x 48.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

// The high byte comes first, so 0x59a66a95 is written as 59 a6 6a 95.
void PutBe32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Two zero bytes come first, then the width and height as single bytes, since 64 and 48 are under
// 128. Each of the 48 rows has 8 bytes, or 64 one-bit pixels: the left 32 bits are set and the
// right 32 clear.
Bytes WbmpFile() {
  Bytes bytes = {0, 0, kWidth, kHeight};
  for (std::uint32_t y = 0; y < kHeight; ++y) bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  return bytes;
}

Bytes SunRasterFile() {
  Bytes bytes;
  // The header holds magic, width, height, depth 24, data length 64 * 48 * 3, type 1 and an empty
  // colour map. Each row is 192 bytes, an even count, so no row padding is needed.
  for (std::uint32_t value : {0x59a66a95u, kWidth, kHeight, 24u, kWidth * kHeight * 3, 1u, 0u, 0u}) PutBe32(bytes, value);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      if (x < kWidth / 2) bytes.insert(bytes.end(), {0, 0, 255});  // blue, green, red
      else bytes.insert(bytes.end(), {255, 0, 0});
    }
  }
  return bytes;
}

Bytes PgxFile() {
  // The header names 8-bit samples and the size 64 by 48; every sample is 128, so this grey
  // picture is not checked for colours.
  const std::string header = "PG ML +8 64 48\n";
  Bytes bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), kWidth * kHeight, 128);
  return bytes;
}

// A camera file whose IFD chain gains a second IFD that points at an embedded JPEG preview.
Bytes DngWithJpegPreview(const Bytes& dng, const Bytes& jpeg) {
  // The fields are read little-endian without a byte-order check, so the fixture must be a
  // little-endian TIFF.
  const auto read16 = [&](std::size_t at) { return static_cast<std::uint32_t>(dng[at] | dng[at + 1] << 8); };
  const auto read32 = [&](std::size_t at) { return read16(at) | read16(at + 2) << 16; };
  Bytes bytes = dng;
  const auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const auto append16 = [&](std::uint32_t value) { bytes.insert(bytes.end(), {std::uint8_t(value), std::uint8_t(value >> 8)}); };
  const auto append32 = [&](std::uint32_t value) { append16(value & 0xFFFF); append16(value >> 16); };
  const std::uint32_t ifd0 = read32(4);
  // next is where IFD0's next-IFD pointer lies, past the 2-byte count and 12 bytes per entry. For
  // example, IFD0 at 8 with 10 entries puts it at 8 + 2 + 120 = 130.
  const std::size_t next = ifd0 + 2 + 12 * read16(ifd0);
  // TIFF needs an IFD offset on a word boundary, so an odd length gets one pad byte.
  if (bytes.size() % 2 != 0) bytes.push_back(0);
  const auto ifd1 = static_cast<std::uint32_t>(bytes.size());
  // IFD0 now points at the new IFD, replacing whatever it pointed to before.
  put32(next, ifd1);
  // The JPEG goes right after the new IFD: the 2-byte count, two 12-byte entries and the 4-byte
  // next pointer, so at ifd1 + 30.
  const std::uint32_t jpegAt = ifd1 + 2 + 2 * 12 + 4;
  append16(2);
  // Tags 0x201 and 0x202 are the standard JPEG offset and JPEG length. Each is one LONG, so its
  // value fits inline in the entry.
  for (const auto& [tag, value] : {std::pair{0x201u, jpegAt}, std::pair{0x202u, static_cast<std::uint32_t>(jpeg.size())}}) {
    append16(tag);
    append16(4);  // LONG
    append32(1);
    append32(value);
  }
  // A next pointer of zero ends the IFD chain after the preview IFD.
  append32(0);
  bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
  return bytes;
}

class ThumbnailDecoders : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_.path() / "run");
    fs::permissions(scratch_.path() / "run", fs::perms::owner_all);
    environment_.Set("XDG_RUNTIME_DIR", (scratch_.path() / "run").string());
    // The project's tools folder comes first on PATH, ahead of the system folders.
    environment_.Set("PATH", std::string(TAMBLET_TOOLS_DIR) + ":/usr/bin:/bin");
    WritePng(TwoHalves(kWidth, kHeight), In("halves.png"));
  }

  fs::path In(const std::string& name) const { return scratch_.path() / name; }

  void WriteBytes(const std::string& name, const Bytes& bytes) {
    std::string error;
    ASSERT_TRUE(imagekit::WriteFileBytes(In(name), bytes, error)) << error;
  }

  bool Encode(const std::string& name, ImageFormat format, std::uint32_t codecOptions = 0) {
    CxImage image = TwoHalves(kWidth, kHeight);
    // A codec option is applied only when it is nonzero, so the default encoding stays untouched.
    if (codecOptions != 0) image.SetCodecOption(codecOptions, format);
    return image.Save(In(name), format);
  }

  std::unique_ptr<thumbs::ThumbnailResult> Thumbnail(const std::string& name) {
    // The thumbnail uses the real source decoder and no stop flag.
    return thumbs::MakeThumbnail({platform::Utf8ToWide(In(name).string()), 0, 1}, thumbs::DecodeThumbnailSource,
                                 nullptr);
  }

  testsupport::ScratchFolder scratch_;
  testsupport::ScopedEnvironment environment_;
};

TEST_F(ThumbnailDecoders, EveryReadableFormatGivesA120By95Thumbnail) {
  struct Case {
    std::string file;
    std::wstring sizeText;  // of the decoded picture
    bool colours;           // left half red, right half blue
  };
  std::vector<Case> cases;
  // A format is checked only if the kit can write it; a failed write marks the test failed but the
  // loop carries on.
  const auto kit = [&](const std::string& file, ImageFormat format, std::wstring sizeText, std::uint32_t options = 0) {
    if (Encode(file, format, options)) cases.push_back({file, sizeText, true});
    else ADD_FAILURE() << "the kit could not write " << file;
  };
  kit("a.bmp", imagekit::kFormatBmp, L"64 x 48  24 Bit");
  kit("a.gif", imagekit::kFormatGif, L"64 x 48  1 Bit");  // two colours
  kit("a.jpg", imagekit::kFormatJpeg, L"64 x 48  24 Bit");  // decoded at one eighth, its header's size
  kit("progressive.jpg", imagekit::kFormatJpeg, L"64 x 48  24 Bit", 16);  // its first scan
  kit("a.png", imagekit::kFormatPng, L"64 x 48  24 Bit");
  kit("a.tif", imagekit::kFormatTiff, L"64 x 48  24 Bit");
  kit("a.tga", imagekit::kFormatTga, L"64 x 48  24 Bit");
  kit("a.pcx", imagekit::kFormatPcx, L"64 x 48  24 Bit");
  kit("a.jp2", imagekit::kFormatJp2, L"64 x 48  24 Bit");
  kit("a.j2k", imagekit::kFormatJpc, L"64 x 48  24 Bit");
  kit("a.ppm", imagekit::kFormatPnm, L"64 x 48  24 Bit");
  WriteBytes("a.wbmp", WbmpFile());
  cases.push_back({"a.wbmp", L"64 x 48  1 Bit", false});
  WriteBytes("a.ras", SunRasterFile());
  cases.push_back({"a.ras", L"64 x 48  24 Bit", true});
  WriteBytes("a.pgx", PgxFile());
  cases.push_back({"a.pgx", L"64 x 48  8 Bit", false});
  PsdTestFile psd;
  psd.width = kWidth;
  psd.height = kHeight;
  // Default fields give three 8-bit channels in colour mode 3. Each 64-byte row is 32 bytes of one
  // value then 32 of the other, which PackBits codes as 0xE1 0xFF 0xE1 0x00 or the reverse. That
  // is 4 bytes for each of the 3 * 48 = 144 rows.
  psd.compression = 1;
  for (int channel = 0; channel < 3; ++channel) {
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const bool left = x < kWidth / 2;
        // Channel 0 is 255 on the left and channel 2 is 255 on the right, so the picture is red on
        // the left and blue on the right like the two halves.
        psd.planes.push_back((channel == 0 && left) || (channel == 2 && !left) ? 255 : 0);
      }
    }
  }
  psd.Write(In("a.psd"));
  cases.push_back({"a.psd", L"64 x 48  24 Bit", true});
  std::string log;
  // Each outside tool adds its cases only when it is installed, so the list grows with the
  // machine.
  if (HaveTool("convert")) {
    ASSERT_TRUE(RunEncoder("convert", {In("halves.png").string(), In("a.ico").string()}, In("a.ico"), log)) << log;
    cases.push_back({"a.ico", L"512 x 512  24 Bit", true});  // icons come at 512 x 512
    ASSERT_TRUE(RunEncoder("convert", {In("halves.png").string(), In("a.mng").string()}, In("a.mng"), log)) << log;
    cases.push_back({"a.mng", L"64 x 48  24 Bit", true});
  }
  if (HaveTool("heif-enc")) {
    ASSERT_TRUE(RunEncoder("heif-enc", {"-t", "32", In("halves.png").string(), "-o", In("a.heic").string()},
                           In("a.heic"), log)) << log;
    cases.push_back({"a.heic", L"32 x 24  24 Bit", true});  // its own thumbnail
  }
  if (HaveTool("cwebp") && HaveTool("dwebp")) {
    ASSERT_TRUE(RunEncoder("cwebp", {"-quiet", "-lossless", In("halves.png").string(), "-o", In("a.webp").string()},
                           In("a.webp"), log)) << log;
    cases.push_back({"a.webp", L"64 x 48  24 Bit", true});  // decoded 200 wide, its header's size
    ASSERT_TRUE(RunEncoder("cwebp", {"-quiet", "-q", "90", In("halves.png").string(), "-o", In("lossy.webp").string()},
                           In("lossy.webp"), log)) << log;
    cases.push_back({"lossy.webp", L"64 x 48  24 Bit", true});
  }
  if (HaveTool("avifenc") && HaveTool("avifdec")) {
    ASSERT_TRUE(RunEncoder("avifenc", {"-d", "8", In("halves.png").string(), In("a.avif").string()}, In("a.avif"), log))
        << log;
    cases.push_back({"a.avif", L"64 x 48  24 Bit", true});
  }
  Bytes jpeg;
  std::string error;
  ASSERT_TRUE(imagekit::ReadFileBytes(In("a.jpg"), jpeg, error)) << error;
  Bytes dng;
  ASSERT_TRUE(imagekit::ReadFileBytes(fs::path(TAMBLET_IMAGEKIT_FIXTURES) / "cfa_32x32.dng", dng, error)) << error;
  // The JPEG written earlier becomes the preview inside the DNG fixture, so only that JPEG's 64 x
  // 48 can appear in the size text.
  WriteBytes("preview.dng", DngWithJpegPreview(dng, jpeg));
  cases.push_back({"preview.dng", L"64 x 48  24 Bit", true});  // the embedded JPEG only

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto result = Thumbnail(c.file);
    ASSERT_NE(result->image, nullptr);
    EXPECT_EQ(result->sizeText, c.sizeText);
    EXPECT_EQ(result->image->GetWidth(), 120u);
    EXPECT_EQ(result->image->GetHeight(), 95u);
    if (c.colours) {
      // Columns 57 and 62 lie either side of the middle column 60, with a loose tolerance of 60
      // per channel for scaling and lossy codecs.
      EXPECT_TRUE(Near(result->image->GetPixelColor(57, 47), {255, 0, 0, 255}, 60));
      EXPECT_TRUE(Near(result->image->GetPixelColor(62, 47), {0, 0, 255, 255}, 60));
    }
  }
}

// The size text is the picture's own where it is decoded smaller: a JPEG whose frame header
// lies past 320 KiB of ICC profile segments, and the shortest lossless WebP header.
TEST_F(ThumbnailDecoders, SizeTextIsThePicturesOwnWhereverItsHeaderLies) {
  CxImage large;
  large.Create(1800, 1200, 24);
  Bytes jpeg;
  ASSERT_TRUE(large.Encode(jpeg, imagekit::kFormatJpeg));
  Bytes profile = {0xFF, 0xD8};
  for (int segment = 0; segment < 5; ++segment) {
    profile.insert(profile.end(), {0xFF, 0xE2, 0xFF, 0xFF});
    // Five APP2 segments of length 0xFFFF each carry 0xFFFD payload bytes, 327685 bytes in all,
    // which pushes the frame header past 320 KiB.
    profile.insert(profile.end(), 0xFFFD, 'p');
  }
  // The JPEG is added without its own start marker, since profile already begins with one.
  profile.insert(profile.end(), jpeg.begin() + 2, jpeg.end());
  WriteBytes("profiled.jpg", profile);
  // 100 x 100, every pixel transparent: 28 bytes.
  WriteBytes("tiny.webp", Bytes{0x52, 0x49, 0x46, 0x46, 0x14, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50,
                                0x38, 0x4c, 0x08, 0x00, 0x00, 0x00, 0x2f, 0x63, 0xc0, 0x18, 0x10, 0x88, 0x88, 0x08});
  const struct {
    const char* file;
    std::wstring sizeText;
  } cases[] = {{"profiled.jpg", L"1800 x 1200  24 Bit"}, {"tiny.webp", L"100 x 100  24 Bit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The WebP case is skipped when dwebp is missing; the JPEG case always runs.
    if (std::string(c.file).ends_with(".webp") && !HaveTool("dwebp")) continue;
    const auto result = Thumbnail(c.file);
    ASSERT_NE(result->image, nullptr);
    EXPECT_EQ(result->sizeText, c.sizeText);
  }
}

TEST_F(ThumbnailDecoders, WhatCannotBeReadGivesNoThumbnail) {
  // A camera file without an embedded preview is never developed for a thumbnail.
  fs::copy_file(fs::path(TAMBLET_IMAGEKIT_FIXTURES) / "cfa_32x32.dng", In("plain.dng"));
  // The JPEG starts an APP0 segment, gives its length as 3 and then ends.
  WriteBytes("broken.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 3});
  WriteBytes("broken.heic", Bytes(64, 7));
  WriteBytes("text.unknown", Bytes(64, 'a'));
  // missing.png is never written, so that case covers a file that does not exist.
  for (const char* file : {"plain.dng", "broken.jpg", "broken.heic", "text.unknown", "missing.png"}) {
    SCOPED_TRACE(file);
    const auto result = Thumbnail(file);
    EXPECT_EQ(result->image, nullptr);
    EXPECT_EQ(result->sizeText, L"");
  }
  // Every converter's work folder is gone.
  const fs::path root = scratch_.path() / "run" / "kestrelvan";
  std::vector<fs::path> left;
  // A missing root counts as clean; otherwise every regular file left anywhere below it is
  // collected.
  if (fs::exists(root)) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) left.push_back(entry.path());
    }
  }
  // The streamed message, left.front(), is evaluated only when the expectation fails, and then
  // left is not empty.
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
