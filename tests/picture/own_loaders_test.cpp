// The program's own loaders: icons and cursors at 512 x 512 from their best entry, camera
// RAW files, and LoadAnyImage's choice of loader.
#include <gtest/gtest.h>

#include <fstream>

#include "imagekit/cut_file.h"
#include "imagekit/file_bytes.h"
#include "picture/image_type.h"
#include "picture/load_any_image.h"
#include "picture/load_icon_image.h"
#include "picture/load_picture.h"
#include "picture/netpbm_file.h"
#include "picture/raw_picture.h"
#include "services/diagnostic_log.h"
#include "tests/imagekit/dng_test_file.h"
#include "tests/picture/converter_fixtures.h"
#include "tests/picture/psd_test_file.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace picture_test;
using Bytes = std::vector<std::uint8_t>;

// An icon directory of (width byte, height byte, colour count, bit count) entries.
Bytes Directory(std::uint16_t type, const std::vector<std::array<int, 4>>& entries) {
  // A six-byte header: two zero bytes, the type (1 for icons, 2 for cursors) and the entry count,
  // each written as its low byte only. Three entries give 6 + 3 × 16 = 54 bytes.
  Bytes bytes = {0, 0, static_cast<std::uint8_t>(type), 0, static_cast<std::uint8_t>(entries.size()), 0};
  for (const auto& [width, height, colours, bits] : entries) {
    // Each 16-byte entry holds the width, height and colour count, a zero, then 1, 0 and the bit
    // count in its 16-bit fields.
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height),
                               static_cast<std::uint8_t>(colours), 0, 1, 0, static_cast<std::uint8_t>(bits), 0});
    // The image size and offset fields stay zero; tests that need them patch these bytes
    // afterwards.
    bytes.insert(bytes.end(), 8, 0);
  }
  return bytes;
}

// BestIconEntry returns the chosen entry's index, or -1. The cases show its order: the largest
// size wins first, with a size byte of 0 meaning 256, then the greatest depth. For cursors the
// depth comes from the colour count, so 16 colours beat 2 even though both entries say 7 bits.
TEST(LoadIconImage, ChoosesTheEntryNearest512ThenTheDeepest) {
  struct Case {
    const char* name;
    Bytes bytes;
    int entry;
  };
  const Case cases[] = {
      {"the largest of small entries", Directory(1, {{16, 16, 0, 32}, {48, 48, 0, 32}, {32, 32, 0, 32}}), 1},
      {"a size byte of 0 is 256", Directory(1, {{48, 48, 0, 32}, {0, 0, 0, 32}}), 1},
      {"equal sizes: the most bits", Directory(1, {{32, 32, 16, 4}, {32, 32, 0, 32}, {32, 32, 0, 8}}), 1},
      {"cursor: depth from the colour count", Directory(2, {{32, 32, 2, 7}, {32, 32, 16, 7}}), 1},
      {"not an icon", Directory(3, {{32, 32, 0, 32}}), -1},
      {"no bytes", Bytes{}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BestIconEntry(c.bytes), c.entry);
  }
}

// An icon of one entry whose image starts with the given header bytes.
Bytes IconWithImage(const Bytes& image) {
  // A directory of one entry is 6 + 16 = 22 bytes, so the image starts at 22. That offset goes
  // little-endian into bytes 18 to 21, the entry's last four.
  Bytes bytes = Directory(1, {{0, 0, 0, 0}});
  const std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[6 + 12 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
  bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

Bytes LittleEndian(std::uint32_t value, int size) {
  Bytes out;
  // Low byte first: LittleEndian(40, 4) gives {40, 0, 0, 0}.
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}

TEST(GetIconBitmapSize, StoredBitmapsPngEntriesAndDamage) {
  // Builds the first 16 bytes of a 40-byte bitmap header: header size, width, stored height, one
  // plane and the bit count. The stored height counts colour and mask rows together, so 96 means
  // an icon 48 pixels high.
  const auto dib = [](std::uint32_t width, std::uint32_t storedHeight, std::uint16_t bits) {
    Bytes header = LittleEndian(40, 4);
    for (const Bytes& part : {LittleEndian(width, 4), LittleEndian(storedHeight, 4), LittleEndian(1, 2),
                              LittleEndian(bits, 2)}) {
      header.insert(header.end(), part.begin(), part.end());
    }
    return header;
  };
  // A PNG signature and the start of its IHDR, whose width and height fields give the expected 256
  // x 128. Cutting 2 bytes leaves the height incomplete.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                     0, 0, 1, 0, 0, 0, 0, 0x80};
  struct Case {
    const char* name;
    Bytes bytes;
    int entry;
    std::optional<IconBitmapSize> expected;
  };
  const Case cases[] = {
      {"colour bitmap", IconWithImage(dib(48, 96, 32)), 0, IconBitmapSize{48, 48, 32}},
      {"mask only", IconWithImage(dib(32, 64, 1)), 0, IconBitmapSize{32, 32, 1}},
      {"PNG entry", IconWithImage(png), 0, IconBitmapSize{256, 128, 32}},
      {"no such entry", IconWithImage(dib(48, 96, 32)), 1, std::nullopt},
      {"negative entry", IconWithImage(dib(48, 96, 32)), -1, std::nullopt},
      {"header cut short", IconWithImage(Bytes(10, 0)), 0, std::nullopt},
      {"PNG header cut short", IconWithImage(Bytes(png.begin(), png.end() - 2)), 0, std::nullopt},
      {"no bytes", Bytes{}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetIconBitmapSize(c.bytes, c.entry), c.expected);
  }
  // An offset past the end.
  Bytes farOffset = IconWithImage(dib(48, 96, 32));
  // The top byte of the entry's offset field. The offset becomes 0x7F000016, above two billion and
  // far past the 38-byte file.
  farOffset[6 + 15] = 0x7F;
  EXPECT_EQ(GetIconBitmapSize(farOffset, 0), std::nullopt);
}

TEST(LoadIconImage, ScalesTheBestEntryOfAnIconOrCursorTo512) {
  // Needs ImageMagick to make an icon with 16- and 48-pixel entries from the 64 x 48 halves
  // picture. That icon and a cursor copy of it must both load at 512 x 512, with red on the left
  // and blue on the right of the middle row.
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  testsupport::ScratchFolder scratch;
  WritePng(TwoHalves(64, 48), scratch.path() / "halves.png");
  std::string log;
  const fs::path ico = scratch.path() / "a.ico";
  ASSERT_TRUE(RunEncoder("convert",
                         {(scratch.path() / "halves.png").string(), "-define", "icon:auto-resize=16,48", ico.string()},
                         ico, log))
      << log;
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(imagekit::ReadFileBytes(ico, bytes, error));
  Bytes cursor = bytes;
  // Byte 2 is the directory's type, so this copy is read as a cursor.
  cursor[2] = 2;
  ASSERT_TRUE(imagekit::WriteFileBytes(scratch.path() / "a.cur.ico", cursor, error));
  for (const fs::path& file : {ico, scratch.path() / "a.cur.ico"}) {
    SCOPED_TRACE(file.filename().string());
    CxImage image;
    ASSERT_TRUE(LoadAnyImage(file, image)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 512u);
    EXPECT_EQ(image.GetHeight(), 512u);
    EXPECT_TRUE(Near(image.GetPixelColor(40, 256), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(Near(image.GetPixelColor(470, 256), {0, 0, 255, 255}, 8));
  }
  // A PNG is not an icon: LoadIconImage must fail and clear the valid picture it was handed.
  CxImage image = TwoHalves(4, 4);
  EXPECT_FALSE(LoadIconImage(scratch.path() / "halves.png", image));
  EXPECT_FALSE(image.IsValid());
}

// A 2 x 2 cursor of a 1-bit bitmap (left column black, right column white) and its AND mask,
// whose directory entry gives `entrySize` as the bitmap's size.
Bytes TwoByTwoCursor(std::uint32_t entrySize) {
  // One 2 x 2 entry with 2 colours. Its size field (bytes 14 to 17) is set from entrySize, and its
  // offset (bytes 18 to 21) from the directory's 22 bytes.
  Bytes bytes = Directory(2, {{2, 2, 2, 0}});
  const std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) {
    bytes[6 + 8 + i] = static_cast<std::uint8_t>(entrySize >> (8 * i));
    bytes[6 + 12 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
  }
  // The 40-byte bitmap header: width 2, stored height 4 (colour rows plus mask rows), one plane, 1
  // bit per pixel, and 24 zero bytes for the rest.
  for (const Bytes& part : {LittleEndian(40, 4), LittleEndian(2, 4), LittleEndian(4, 4), LittleEndian(1, 2),
                            LittleEndian(1, 2), Bytes(24, 0)}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  bytes.insert(bytes.end(), {0, 0, 0, 0, 255, 255, 255, 0});  // palette: black, white
  // Each 1-bit row is padded to 4 bytes. 0x40 sets only the second pixel's bit, so column 0 takes
  // palette entry 0 (black) and column 1 takes entry 1 (white).
  bytes.insert(bytes.end(), {0x40, 0, 0, 0, 0x40, 0, 0, 0});  // colour rows, bottom-up
  bytes.insert(bytes.end(), 8, 0);                            // mask rows: all opaque
  return bytes;
}

TEST(LoadIconImage, TakesTheBitmapAtItsOffsetWhateverSizeTheEntryGives) {
  testsupport::ScratchFolder scratch;
  // The bitmap's real size is everything after the 22-byte directory: 40 + 8 + 8 + 8 = 64 bytes. A
  // size that is too small, zero, or the largest 32-bit value must each load the same.
  const std::uint32_t trueSize = static_cast<std::uint32_t>(TwoByTwoCursor(0).size() - 22);
  for (const std::uint32_t entrySize : {trueSize, 8u, 0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(entrySize);
    std::string error;
    const fs::path file = scratch.path() / "two.cur";
    ASSERT_TRUE(imagekit::WriteFileBytes(file, TwoByTwoCursor(entrySize), error));
    CxImage image;
    ASSERT_TRUE(LoadAnyImage(file, image)) << image.GetLastError();
    // The cursor is scaled up, so x = 10 falls in the black left column and x = 500 in the white
    // right one.
    EXPECT_TRUE(Near(image.GetPixelColor(10, 256), {0, 0, 0, 255}, 8));
    EXPECT_TRUE(Near(image.GetPixelColor(500, 256), {255, 255, 255, 255}, 8));
  }
}

std::string DecoderLog() {
  // Reads the whole decoder log; a log that cannot be opened gives an empty string.
  std::ifstream log(GetLogFolder() / "ofd_raw.log");
  return std::string(std::istreambuf_iterator<char>(log), {});
}

Bytes FirstBytes(const Bytes& bytes, std::size_t count) {
  // count must not exceed bytes.size().
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// A cut file is no picture: the full-size loads (the converter's) and the quick ones
// (LoadAnyImage's, a camera file's preview) refuse it.
TEST(OwnLoaders, RefuseCutFiles) {
  // A camera file with a 160 x 120 preview, and a 40 x 30 PSD. The PSD's 3600 plane bytes are i /
  // 7, runs of seven equal values, and it is written once unpacked and once with compression 1.
  const imagekit_test::DngTestFile dng = imagekit_test::CameraFileWithPreview(160, 120);
  PsdTestFile psd;
  psd.width = 40;
  psd.height = 30;
  for (std::uint32_t i = 0; i < 3 * 40 * 30; ++i) psd.planes.push_back(static_cast<std::uint8_t>(i / 7));
  const Bytes rawPsd = psd.Bytes();
  psd.compression = 1;
  const Bytes packedPsd = psd.Bytes();
  // The cursor's cut removes its last 4 bytes, which belong to the mask rows.
  const Bytes cursor = TwoByTwoCursor(0);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"half.dng", FirstBytes(dng.bytes, dng.bytes.size() / 2)},
      {"one byte short.dng", FirstBytes(dng.bytes, dng.bytes.size() - 1)},
      {"before its sensor data.dng", FirstBytes(dng.bytes, dng.sensorDataOffset)},
      {"raw planes.psd", FirstBytes(rawPsd, rawPsd.size() * 9 / 10)},
      {"packed planes.psd", FirstBytes(packedPsd, packedPsd.size() * 9 / 10)},
      {"mask cut.cur", FirstBytes(cursor, cursor.size() - 4)},
  };
  testsupport::ScratchFolder scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = scratch.path() / c.name;
    std::string error;
    ASSERT_TRUE(imagekit::WriteFileBytes(file, c.bytes, error));
    // A valid picture goes in, so IsValid being false proves that the failed load cleared it.
    CxImage image = TwoHalves(4, 4);
    EXPECT_FALSE(picture::LoadPictureFile(file, ImageTypeOfFile(file), image, false));
    EXPECT_FALSE(image.IsValid());
    EXPECT_TRUE(imagekit::SaysTruncatedOrDamaged(image.GetLastError())) << image.GetLastError();
    // The quick path through LoadAnyImage must refuse the same cut with the same kind of message.
    EXPECT_FALSE(LoadAnyImage(file, image));
    EXPECT_TRUE(imagekit::SaysTruncatedOrDamaged(image.GetLastError())) << image.GetLastError();
  }
  // The refused unpacked PSD must also leave a line in the decoder log that names the file.
  EXPECT_NE(DecoderLog().find("LoadPsdImage '" + (scratch.path() / "raw planes.psd").string() +
                              "': the pixel data end early or are damaged; refused"),
            std::string::npos);
}

// Without a usable preview a camera file is developed instead, which the log tells.
TEST(Raw2Image, DevelopsACameraFileAndFallsBackWithoutAPreview) {
  // The 32 x 32 fixture must load at that size with 24 bits per pixel, both in full and as a
  // thumbnail.
  const fs::path dng = fs::path(TAMBLET_IMAGEKIT_FIXTURES) / "cfa_32x32.dng";
  for (const bool thumbnail : {false, true}) {
    SCOPED_TRACE(thumbnail ? "thumbnail" : "full");
    CxImage image;
    ASSERT_TRUE(raw2image(dng, image, thumbnail)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 32u);
    EXPECT_EQ(image.GetHeight(), 32u);
    EXPECT_EQ(image.GetBpp(), 24u);
  }
  testsupport::ScratchFolder scratch;
  // A copy gives a path inside this test's scratch folder, so the log lines matched below come
  // from this load.
  const fs::path copy = scratch.path() / "copy.dng";
  fs::copy_file(dng, copy);
  CxImage developed;
  ASSERT_TRUE(raw2image(copy, developed, true));
  // A thumbnail load of a file without a usable preview must log the reason and that the picture
  // is developed instead.
  EXPECT_NE(DecoderLog().find("raw2image '" + copy.string() + "' thumb=1: RAW: no preview: "), std::string::npos);
  EXPECT_NE(DecoderLog().find("; developing the picture instead"), std::string::npos);
  std::string error;
  // 64 bytes of 7 under a camera file name are not a RAW file, so the load must fail, clear the
  // picture and report an error starting "RAW: ".
  ASSERT_TRUE(imagekit::WriteFileBytes(scratch.path() / "x.nef", Bytes(64, 7), error));
  CxImage image = TwoHalves(4, 4);
  EXPECT_FALSE(raw2image(scratch.path() / "x.nef", image, true));
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetLastError().rfind("RAW: ", 0), 0u) << image.GetLastError();
}

TEST(LoadAnyImage, ReadsPsdFilesAndLeavesUnknownNamesAlone) {
  testsupport::ScratchFolder scratch;
  PsdTestFile psd;
  psd.width = 2;
  psd.compression = 1;
  // The planes are stored one channel after another: red 255, 0; green 0, 0; blue 0, 9. So pixel 0
  // is red and pixel 1 has blue 9.
  psd.planes = {255, 0, 0, 0, 0, 9};
  psd.Write(scratch.path() / "a.psd");
  CxImage image;
  ASSERT_TRUE(LoadAnyImage(scratch.path() / "a.psd", image)) << image.GetLastError();
  EXPECT_EQ(image.GetPixelColor(0, 0), (RgbQuad{255, 0, 0, 255}));
  EXPECT_EQ(image.GetPixelColor(1, 0), (RgbQuad{0, 0, 9, 255}));

  // A name with an unknown extension leaves the picture as it was, while a missing file with a
  // known extension clears it.
  EXPECT_FALSE(LoadAnyImage(scratch.path() / "a.unknown", image));
  EXPECT_EQ(image.GetWidth(), 2u) << "an unknown name leaves the image as it was";
  EXPECT_FALSE(LoadAnyImage(scratch.path() / "missing.psd", image));
  EXPECT_FALSE(image.IsValid());
}

// What the converters hand over: 8-bit PPM and PAM; anything else, or too short, is refused.
TEST(LoadNetpbmFile, ReadsRgbAndRgbaAndRefusesTheRest) {
  testsupport::ScratchFolder scratch;
  // Two pixels, the second 4, 5, 6; in the RGBA version the first pixel's alpha is 0x80.
  const std::string rgb = "\x01\x02\x03\x04\x05\x06";
  const std::string rgba = "\x01\x02\x03\x80\x04\x05\x06\xFF";
  const struct {
    const char* name;
    std::string bytes;
    bool read;
    bool alpha;
  } cases[] = {
      {"PPM", "P6\n2 1\n255\n" + rgb, true, false},
      {"PPM with a comment", "P6 # made by a tool\n2 1 255 " + rgb, true, false},
      {"PAM with alpha", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + rgba, true, true},
      {"PAM without alpha", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n" + rgb, true, false},
      {"PPM one byte short", "P6\n2 1\n255\n" + rgb.substr(1), false, false},
      {"16-bit PPM", "P6\n2 1\n65535\n" + rgb + rgb, false, false},
      {"PAM of depth 2", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n" + rgb, false, false},
      {"PAM without its end", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n" + rgb, false, false},
      {"beyond the size limit", "P6\n4000000000 1\n255\n" + rgb, false, false},
      {"plain PPM", "P3\n1 1\n255\n1 2 3\n", false, false},
      {"empty", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case is written to the same picture.pnm and loaded, and error carries the reason for
    // any refusal.
    const fs::path file = scratch.path() / "picture.pnm";
    std::string error;
    ASSERT_TRUE(imagekit::WriteFileBytes(file, Bytes(c.bytes.begin(), c.bytes.end()), error));
    CxImage image;
    EXPECT_EQ(picture::LoadNetpbmFile(file, image, error), c.read) << error;
    // A refusal must come with its reason.
    if (!c.read) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    // Each accepted case holds two pixels, and red 4 and blue 6 of the second must come back.
    ASSERT_EQ(image.GetWidth(), 2u);
    EXPECT_EQ(image.GetPixelColor(1, 0).r, 4);
    EXPECT_EQ(image.GetPixelColor(1, 0).b, 6);
    ASSERT_EQ(image.AlphaIsValid(), c.alpha);
    if (c.alpha) {
      EXPECT_EQ(image.GetAlphaRow(0)[0], 0x80);
    }
  }
}

}  // namespace
