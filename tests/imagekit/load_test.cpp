// Load and Decode: format codes, trying every format, error texts, frames and pages.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "imagekit/file_bytes.h"
#include "imagekit/format_registry.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;
using namespace imagekit_test;

class ImageLoad : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return imagekit_test::WriteTestFile(scratch_.path(), name, bytes);
  }
  testsupport::ScratchFolder scratch_;
};

// A PNG written under a .tif name and loaded with the TIFF code still succeeds. The asserts show
// that the reported type becomes PNG, that every pixel survives, and that the path given to Load
// is kept as the source path.
TEST_F(ImageLoad, WrongCodeFallsBackToTryingEveryFormat) {
  CxImage picture = MakeRgbPicture(12, 7);
  const auto path = Write("really_a_png.tif", Encoded(picture, kFormatPng));
  CxImage read;
  ASSERT_TRUE(read.Load(path, kFormatTiff)) << read.GetLastError();
  EXPECT_EQ(read.GetType(), kFormatPng);
  EXPECT_TRUE(SamePixels(picture, read));
  EXPECT_EQ(read.GetSourcePath(), path);
}

TEST_F(ImageLoad, UnreadableFileKeepsTheFirstErrorAndTheSourcePath) {
  // Sixty-four copies of one byte, so no reader can recognise the data.
  const auto path = Write("noise.png", std::vector<std::uint8_t>(64, 0x5A));
  CxImage read;
  EXPECT_FALSE(read.Load(path, kFormatPng));
  // Loading by a wrong code falls back to trying every format. Even so, the text kept here is the
  // message from the requested PNG reader, not one from a later attempt.
  EXPECT_EQ(read.GetLastError(), "PNG: not a PNG file");
  // The source path is recorded even when the load fails.
  EXPECT_EQ(read.GetSourcePath(), path);
  // With no format code there is no specific reader to blame, so only the generic decode message
  // remains.
  EXPECT_FALSE(read.Load(path, kFormatUnknown));
  EXPECT_EQ(read.GetLastError(), "Decode: Unknown or wrong format");
  // Only the substring is checked, because the rest of the message for a missing file is not fixed
  // here.
  EXPECT_FALSE(read.Load(scratch_.path() / "missing.png", kFormatPng));
  EXPECT_NE(read.GetLastError().find("cannot open"), std::string::npos);
}

// A pipe would make a reader that opened it wait for a writer for ever.
TEST_F(ImageLoad, PathsThatAreNoFileFailAtOnce) {
  const auto pipe = scratch_.path() / "pipe.png";
  // The named pipe is created with owner read and write permission. The assert makes sure it
  // exists before any load is tried.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto folder = scratch_.path() / "folder.png";
  std::filesystem::create_directory(folder);
  // A pipe and a directory both carry a .png name, so only the file-type check can reject them.
  for (const auto& path : {pipe, folder}) {
    SCOPED_TRACE(path.filename().string());
    CxImage read;
    EXPECT_FALSE(read.Load(path, kFormatPng));
    EXPECT_NE(read.GetLastError().find("not a regular file"), std::string::npos) << read.GetLastError();
    std::uint64_t size = 0;
    // The lower-level opener is checked as well, so the refusal happens before any byte is read.
    EXPECT_FALSE(OpenFileForSteps(path, size));
  }
}

TEST_F(ImageLoad, CodesWithoutAReaderFail) {
  CxImage picture = MakeRgbPicture(4, 4);
  const std::vector<std::uint8_t> bytes = Encoded(picture, kFormatBmp);
  // The bytes are a valid BMP, so each failure comes from the code alone. The codes include a
  // negative one, and every one of them gives the generic message.
  for (const ImageFormat code : {16, 18, 20, 23, -1}) {
    CxImage read;
    EXPECT_FALSE(read.Decode(bytes, code)) << code;
    EXPECT_EQ(read.GetLastError(), "Decode: Unknown or wrong format");
  }
}

TEST_F(ImageLoad, MetafilesFailWithAClearMessage) {
  // Four fixed leading bytes followed by zero padding up to 64 bytes. With the WMF code, the
  // result is a message of its own instead of the generic one.
  std::vector<std::uint8_t> placeable{0xD7, 0xCD, 0xC6, 0x9A};
  placeable.resize(64, 0);
  CxImage read;
  EXPECT_FALSE(read.Decode(placeable, kFormatWmf));
  EXPECT_EQ(read.GetLastError(), "WMF: Windows metafiles (WMF, EMF) cannot be read");
}

// Ten bytes of junk fail to decode as BMP. The width of 5 shows that the earlier 5 x 5 picture was
// not cleared.
TEST_F(ImageLoad, FailedDecodeLeavesThePictureItHeld) {
  CxImage read = MakeRgbPicture(5, 5);
  const std::vector<std::uint8_t> junk(10, 1);
  EXPECT_FALSE(read.Decode(junk, kFormatBmp));
  EXPECT_EQ(read.GetWidth(), 5u);
}

// The three frames differ only in one magenta pixel at (i, 0). That pixel tells which frame a
// decode returned.
TEST(ImageFrames, GifFramesShareOnePaletteAndAreReadOneByOne) {
  std::vector<CxImage> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(MakeRgbPicture(20, 10));
    frames.back().SetPixelColor(i, 0, RgbQuad{255, 0, 255, 255});
  }
  const CxImage* pointers[] = {&frames[0], &frames[1], &frames[2]};
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeFrames(pointers, kFormatGif, bytes, error)) << error;
  for (int i = 0; i < 3; ++i) {
    CxImage read;
    // SetFrame must be called before Decode to choose which frame is read. GetNumFrames reports
    // all three frames whichever one is chosen.
    read.SetFrame(i);
    ASSERT_TRUE(read.Decode(bytes, kFormatGif)) << read.GetLastError();
    EXPECT_EQ(read.GetNumFrames(), 3);
    EXPECT_EQ(read.GetPixelColor(i, 0), (RgbQuad{255, 0, 255, 255})) << i;
    // The mean error bound allows for loss when the colours are reduced to one shared palette.
    EXPECT_LT(MeanError(frames[i], read), 8.0);
  }
  CxImage beyond;
  // Frames count from 0, so index 3 is one past the last of the three frames.
  beyond.SetFrame(3);
  EXPECT_FALSE(beyond.Decode(bytes, kFormatGif));
  EXPECT_EQ(beyond.GetLastError(), "GIF: no such frame");
}

TEST(ImageFrames, GifWithManyColoursIsQuantisedAndTransparencyKept) {
  CxImage picture = MakeRgbPicture(64, 64);  // far more than 256 colours
  AddAlphaRamp(picture);
  // The alpha ramp runs across the columns. After the GIF round trip, only the two end columns are
  // checked: the left one fully clear and the right one fully opaque.
  const CxImage read = Decoded(Encoded(picture, kFormatGif), kFormatGif);
  EXPECT_EQ(read.GetBpp(), 8u);
  ASSERT_GE(read.GetTransIndex(), 0);
  EXPECT_EQ(read.GetPixelColor(0, 5).a, 0);
  EXPECT_EQ(read.GetPixelColor(63, 5).a, 255);
  CxImage opaque = MakeRgbPicture(64, 64);
  // The opaque picture also has far more than 256 colours, so quantisation loss is allowed for, up
  // to a mean error of 16.
  EXPECT_LT(MeanError(opaque, Decoded(Encoded(opaque, kFormatGif), kFormatGif)), 16.0);
}

// The two pages differ in size and pixel type. Page 1 is the 5 x 3 palette page, and each
// compression option is set on both pages before they are encoded together.
TEST(ImageFrames, TiffPagesAreWrittenAndSelected) {
  CxImage first = MakeRgbPicture(9, 9), second = MakePalettePicture(5, 3, 4);
  const CxImage* pages[] = {&first, &second};
  for (const std::uint32_t compression : {1u, 5u, 7u, 32773u, 32946u}) {
    first.SetCodecOption(compression, kFormatTiff);
    second.SetCodecOption(compression, kFormatTiff);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EncodeFrames(pages, kFormatTiff, bytes, error)) << compression << ": " << error;
    CxImage read;
    read.SetFrame(1);
    ASSERT_TRUE(read.Decode(bytes, kFormatTiff)) << read.GetLastError();
    EXPECT_EQ(read.GetNumFrames(), 2);
    // The width of 5 can only come from the second page, because the first is 9 wide.
    if (compression == 7) {  // lossy: the size tells the page
      EXPECT_EQ(read.GetWidth(), 5u);
    } else {
      EXPECT_TRUE(SamePixels(second, read)) << compression;
    }
  }
}

// An unsupported compression value makes Encode return false with an error text set. It does not
// produce output.
TEST(ImageFrames, UnknownTiffCompressionFailsInsteadOfWritingGarbage) {
  CxImage picture = MakeRgbPicture(4, 4);
  picture.SetCodecOption(12345, kFormatTiff);
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(picture.Encode(bytes, kFormatTiff));
  EXPECT_FALSE(picture.GetLastError().empty());
}

}  // namespace
