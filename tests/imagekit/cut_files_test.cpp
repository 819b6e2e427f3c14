// A picture whose data end early is refused by every reader of the kit with one reason.
#include <gtest/gtest.h>

#include <tuple>

#include "imagekit/cut_file.h"
#include "imagekit/file_bytes.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;
using namespace imagekit_test;

std::vector<std::uint8_t> SeedBytes(const char* name) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadFileBytes(std::filesystem::path(TAMBLET_SEED_DIR) / name, bytes, error)) << error;
  return bytes;
}

// The picture as the kit writes it.
std::vector<std::uint8_t> EncodedBy(CxImage image, ImageFormat format) { return Encoded(image, format); }

struct CutCase {
  const char* name;
  ImageFormat format;
  std::vector<std::uint8_t> whole;
  const char* reason;  // how the reader begins its error
};

TEST(CutFiles, EveryFormatRefusesAFileCutShortAsTruncatedOrDamaged) {
  const CutCase cases[] = {
      {"picture.jpg", kFormatJpeg, EncodedBy(MakeRgbPicture(48, 32), kFormatJpeg), "JPEG"},
      {"picture.png", kFormatPng, EncodedBy(MakeRgbPicture(48, 32), kFormatPng), "PNG"},
      {"picture.gif", kFormatGif, EncodedBy(MakePalettePicture(48, 32, 8), kFormatGif), "GIF"},
      {"picture.tif", kFormatTiff, EncodedBy(MakeRgbPicture(48, 32), kFormatTiff), "TIFF"},
      {"picture.bmp", kFormatBmp, EncodedBy(MakeRgbPicture(48, 32), kFormatBmp), "BMP"},
      {"picture.tga", kFormatTga, EncodedBy(MakeRgbPicture(48, 32), kFormatTga), "TGA"},
      {"picture.pcx", kFormatPcx, EncodedBy(MakeRgbPicture(48, 32), kFormatPcx), "PCX"},
      {"palette.pcx", kFormatPcx, EncodedBy(MakePalettePicture(48, 32, 8), kFormatPcx), "PCX"},  // cut in its palette
      {"picture.jp2", kFormatJp2, EncodedBy(MakeRgbPicture(48, 32), kFormatJp2), "JPEG 2000"},
      {"picture.ppm", kFormatPnm, EncodedBy(MakeRgbPicture(48, 32), kFormatPnm), "PNM"},
      {"rgb.ras", kFormatRas, SeedBytes("ras/rgb.ras"), "RAS"},
      {"one.mng", kFormatMng, SeedBytes("mng/one.mng"), "MNG"},
      {"one.jng", kFormatMng, SeedBytes("mng/one.jng"), "MNG"},
      {"grey.pgx", kFormatPgx, SeedBytes("pgx/grey.pgx"), "PGX"},
      {"mono.wbmp", kFormatWbmp, SeedBytes("wbmp/mono.wbmp"), "WBMP"},
  };
  testsupport::ScratchFolder scratch;
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    CxImage whole;
    ASSERT_TRUE(whole.Load(WriteTestFile(scratch.path(), c.name, c.whole), c.format)) << whole.GetLastError();
    for (const int percent : {50, 90}) {
      SCOPED_TRACE(percent);
      const std::vector<std::uint8_t> cut(c.whole.begin(),
                                          c.whole.begin() + static_cast<std::ptrdiff_t>(c.whole.size() * percent / 100));
      CxImage image;
      EXPECT_FALSE(image.Load(WriteTestFile(scratch.path(), c.name, cut), c.format));
      EXPECT_FALSE(image.IsValid());
      // The one reason, or with the decoder's own words in brackets after it.
      const std::string& error = image.GetLastError();
      const std::string reason = TruncatedOrDamaged(c.reason);
      EXPECT_TRUE(error == reason || (error.starts_with(reason + " (") && error.ends_with(")"))) << error;
    }
  }
}

// Only the end marker missing, the picture is whole: it loads.
TEST(CutFiles, APictureMissingOnlyItsEndMarkerLoads) {
  std::vector<std::uint8_t> png = EncodedBy(MakeRgbPicture(48, 32), kFormatPng);
  png.resize(png.size() - 12);  // the IEND chunk
  std::vector<std::uint8_t> gif = EncodedBy(MakePalettePicture(48, 32, 8), kFormatGif);
  gif.pop_back();  // the trailer
  testsupport::ScratchFolder scratch;
  for (const auto& [name, format, bytes] : {std::tuple{"picture.png", kFormatPng, png},
                                            std::tuple{"picture.gif", kFormatGif, gif}}) {
    CxImage image;
    EXPECT_TRUE(image.Load(WriteTestFile(scratch.path(), name, bytes), format)) << name << ": " << image.GetLastError();
  }
}

// Readers tell damage by their libraries' words whatever the case they are written in:
// libtiff writes "Decoding error", libpng "CRC error".
TEST(CutFiles, DamageWordsMatchInAnyCase) {
  EXPECT_TRUE(MentionsAny("ZIPDecode: Decoding error at scanline 0", {"corrupt", "decoding error"}));
  EXPECT_TRUE(MentionsAny("IDAT: CRC ERROR", {"crc error"}));
  EXPECT_TRUE(MentionsAny("Corrupt", {"cORRUPT"}));
  EXPECT_FALSE(MentionsAny("Sorry, can not handle images with 64-bit samples", {"corrupt", "decoding error"}));
  EXPECT_FALSE(MentionsAny("decoding erro", {"decoding error"}));
}

}  // namespace
