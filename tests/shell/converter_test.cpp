// The command-line picture converter without a process: option values, output names, the
// size rule with its crop and canvas, and the failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "imagekit/file_bytes.h"
#include "shell/app/converter_text.h"
#include "shell/app/picture_converter.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace imagekit;

// StripQuotes drops one quote at each end, when present, and trims the spaces inside them: "x\"\""
// keeps its inner quote. ReadLeadingInteger skips leading spaces, takes an optional sign and stops
// at the first non-digit. It gives 0 when there are no digits and clamps to the 32-bit int range.
TEST(ConverterText, QuotesIntegersAndColours) {
  EXPECT_EQ(StripQuotes(L"\"  a b.png \""), L"a b.png");
  EXPECT_EQ(StripQuotes(L"\"x"), L"x");
  EXPECT_EQ(StripQuotes(L"x\"\""), L"x\"");
  EXPECT_EQ(StripQuotes(L"\""), L"");

  EXPECT_EQ(ReadLeadingInteger(L"  -12px"), -12);
  EXPECT_EQ(ReadLeadingInteger(L"+7"), 7);
  EXPECT_EQ(ReadLeadingInteger(L"px"), 0);
  EXPECT_EQ(ReadLeadingInteger(L""), 0);
  EXPECT_EQ(ReadLeadingInteger(L"99999999999"), 2147483647);
  EXPECT_EQ(ReadLeadingInteger(L"-99999999999"), -2147483647 - 1);

  // Hex is read in pairs of either case, and a trailing lone digit is dropped, so "00fFa" gives
  // two bytes. A non-hex character gives no result at all.
  EXPECT_EQ(ParseHexBytes(L"00fFa"), (std::vector<std::uint8_t>{0x00, 0xFF}));
  EXPECT_FALSE(ParseHexBytes(L"0g"));

  const RgbQuad white{255, 255, 255, 255};
  // Only '#' followed by exactly six hex digits is read. Every other shape, including no '#', a
  // wrong length or a bad digit, falls back to opaque white instead of failing.
  EXPECT_EQ(ParseCanvasColour(L"#FF8001"), (RgbQuad{255, 128, 1, 255}));
  for (const wchar_t* bad : {L"ff0000", L"#ff00", L"#ff00000", L"#gg0000", L"#", L""}) {
    EXPECT_EQ(ParseCanvasColour(bad), white) << bad;
  }
}

TEST(BuildConverterOutputPath, FolderNameSuffixAndExtension) {
  // The cases fix several naming rules. A suffix joins the stem after a space, and a folder's
  // trailing slash is not doubled. "jpeg" writes ".jpe", and "tif" and "tiff" write ".tif". An
  // unknown format keeps the input's extension, and a known one keeps the case it was given in.
  // Only the file name's last dot starts the extension, so "archive.tar.gz" keeps ".gz" and a dot
  // in a folder name counts for nothing. With no format, heic, heif, avif, psd and nef inputs
  // become ".jpg", while jpeg and webp keep theirs.
  const struct {
    const wchar_t* input;
    const wchar_t* folder;
    const wchar_t* format;
    const wchar_t* suffix;
    const wchar_t* expected;
  } cases[] = {
      {L"/p/a.png", L"/out", L"", L"small", L"/out/a small.png"},
      {L"/p/a.png", L"/out/", L"jpeg", L"", L"/out/a.jpe"},
      {L"a.png", L"o", L"tif", L"", L"o/a.tif"},
      {L"a.png", L"o", L"tiff", L"", L"o/a.tif"},
      {L"a.png", L"o", L"xyz", L"", L"o/a.png"},
      {L"a.png", L"o", L"webp", L"", L"o/a.webp"},
      {L"a.png", L"o", L"AVIF", L"", L"o/a.AVIF"},
      {L"a.png", L"o", L"wbmp", L"", L"o/a.wbmp"},
      {L"a.png", L"o", L"heic", L"", L"o/a.heic"},
      {L"/p.d/archive.tar.gz", L"o", L"", L"", L"o/archive.tar.gz"},
      {L"/p/photo.heic", L"o", L"", L"", L"o/photo.jpg"},
      {L"/p/photo.HEIF", L"o", L"", L"", L"o/photo.jpg"},
      {L"/p/photo.avif", L"o", L"", L"", L"o/photo.jpg"},
      {L"/p/layers.psd", L"o", L"", L"", L"o/layers.jpg"},
      {L"/p/camera.nef", L"o", L"", L"", L"o/camera.jpg"},
      {L"/p/photo.jpeg", L"o", L"", L"", L"o/photo.jpeg"},
      {L"/p/photo.webp", L"o", L"", L"", L"o/photo.webp"},
      {L"/p.d/noext", L"o", L"png", L"", L"o/noext.png"},
  };
  for (const auto& c : cases) {
    ConverterOptions options;
    options.outFolder = c.folder;
    options.outFormat = c.format;
    options.suffix = c.suffix;
    EXPECT_EQ(BuildConverterOutputPath(c.input, options), c.expected) << c.input << " " << c.format;
  }
}

// A grey picture, quick to make at any size.
CxImage Grey(std::uint32_t width, std::uint32_t height) {
  // A 24-bit picture. Filling GetRowBytes bytes per row with 128 sets every channel, and any row
  // padding, to the same grey.
  CxImage picture;
  picture.Create(width, height, 24);
  for (std::uint32_t y = 0; y < height; ++y) std::memset(picture.GetRow(y), 128, picture.GetRowBytes());
  return picture;
}

// Gives a small valid BMP: the input for the overwrite test and the header that the oversized case
// edits.
std::vector<std::uint8_t> EncodedGrey(std::uint32_t width, std::uint32_t height) {
  CxImage picture = Grey(width, height);
  return imagekit_test::Encoded(picture, kFormatBmp);
}

// Input files go straight into the scratch folder and outputs into its "out" subfolder, so
// OutputFiles sees only what the converter wrote. Each test gets a new scratch folder and default
// BatchSettings.
class Converter : public ::testing::Test {
 protected:
  fs::path WriteInput(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return imagekit_test::WriteTestFile(in_, name, bytes);
  }
  fs::path WritePicture(const std::string& name, CxImage picture, ImageFormat format) {
    return WriteInput(name, imagekit_test::Encoded(picture, format));
  }
  // BMP output by default gives a lossless result named "<stem>.bmp" in out_.
  ConverterOptions OptionsFor(const fs::path& input) {
    ConverterOptions options;
    options.input = input.wstring();
    options.outFolder = out_.wstring();
    options.outFormat = L"bmp";
    return options;
  }
  // Lists only the top-level entries of out_, folders included.
  std::vector<fs::path> OutputFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(out_)) files.push_back(entry.path());
    return files;
  }

  testsupport::ScratchFolder scratch_;
  // scratch_ is declared first, so these initialisers can already use its path. The lambda creates
  // "out" during construction, so every test starts with an empty, existing output folder.
  const fs::path in_ = scratch_.path();
  const fs::path out_ = [this] {
    fs::create_directory(scratch_.path() / "out");
    return scratch_.path() / "out";
  }();
  BatchSettings settings_;
};

TEST_F(Converter, CodecOptionsAndResolutionComeFromTheSettings) {
  const fs::path input = WritePicture("photo.png", imagekit_test::MakeRgbPicture(64, 48), kFormatPng);
  ConverterOptions options = OptionsFor(input);
  options.outFormat = L"jpg";
  settings_.xDpi = 300;
  settings_.yDpi = 150;
  // The second conversion writes the same name at a higher quality. A larger file shows that the
  // quality setting reached the encoder, and the DPI values are read back from the written JPEG.
  settings_.jpegQuality = 20;
  ASSERT_TRUE(ConvertPicture(options, settings_).converted);
  const auto low = fs::file_size(out_ / "photo.jpg");
  settings_.jpegQuality = 95;
  ASSERT_TRUE(ConvertPicture(options, settings_).converted);
  EXPECT_GT(fs::file_size(out_ / "photo.jpg"), low);
  CxImage written;
  ASSERT_TRUE(written.Load(out_ / "photo.jpg", kFormatJpeg));
  EXPECT_EQ(written.GetXDPI(), 300);
  EXPECT_EQ(written.GetYDPI(), 150);
}

TEST_F(Converter, TheInputIsNeverOverwritten) {
  const std::vector<std::uint8_t> bytes = EncodedGrey(8, 8);
  const fs::path input = WriteInput("same.bmp", bytes);
  ConverterOptions options = OptionsFor(input);
  // A BMP input with BMP output into its own folder maps onto the input's own path. The conversion
  // must refuse, and the bytes must be unchanged afterwards.
  options.outFolder = in_.wstring();
  options.width = 4;
  const ConverterOutcome outcome = ConvertPicture(options, settings_);
  EXPECT_FALSE(outcome.converted);
  EXPECT_NE(outcome.error.find("is the input file itself"), std::string::npos) << outcome.error;
  std::vector<std::uint8_t> after;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(input, after, error));
  EXPECT_EQ(after, bytes);
}

TEST_F(Converter, AMissingOutputFolderIsFoundBeforeTheDecode) {
  // The input would fail to decode: the folder is what the error names.
  ConverterOptions options = OptionsFor(WriteInput("noise.png", std::vector<std::uint8_t>(300, 0x5A)));
  options.outFolder = (out_ / "missing").wstring();
  const ConverterOutcome outcome = ConvertPicture(options, settings_);
  EXPECT_FALSE(outcome.converted);
  EXPECT_NE(outcome.error.find("the output folder " + (out_ / "missing").string() + " does not exist"),
            std::string::npos)
      << outcome.error;
  EXPECT_FALSE(fs::exists(out_ / "missing"));
}

TEST_F(Converter, DamagedInputsAndFailedSavesLeaveNoFile) {
  CxImage picture = imagekit_test::MakeRgbPicture(40, 30);
  std::vector<std::uint8_t> truncated = imagekit_test::Encoded(picture, kFormatJpeg);
  truncated.resize(truncated.size() / 3);
  // A BMP header that declares a picture of 2^31 x 2^31 pixels.
  std::vector<std::uint8_t> huge = EncodedGrey(2, 2);
  // Offsets 18 and 22 hold the BMP's little-endian 32-bit width and height. Clearing the low byte
  // and putting 0x7F in the high byte makes each dimension enormous while the file stays a few
  // bytes long.
  huge[18] = huge[22] = 0;
  huge[21] = huge[25] = 0x7F;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } inputs[] = {{"truncated.jpg", truncated}, {"noise.png", std::vector<std::uint8_t>(300, 0x5A)},
                {"empty.gif", {}}, {"huge.bmp", huge}};
  for (const auto& input : inputs) {
    const ConverterOutcome outcome = ConvertPicture(OptionsFor(WriteInput(input.name, input.bytes)), settings_);
    EXPECT_FALSE(outcome.converted) << input.name;
    // Every failure reports a single line starting "Cannot convert ".
    EXPECT_EQ(outcome.error.rfind("Cannot convert ", 0), 0u) << outcome.error;
    EXPECT_EQ(outcome.error.find('\n'), std::string::npos);
  }
  // None of the four failed inputs left anything in out_.
  EXPECT_TRUE(OutputFiles().empty());

  const fs::path good = WritePicture("good.png", picture, kFormatPng);
  // The folder stays in out_, which is why the final listing expects exactly this one path.
  fs::create_directory(out_ / "good.bmp");  // the output name is taken by a folder
  EXPECT_FALSE(ConvertPicture(OptionsFor(good), settings_).converted);
  // The "xyz" input keeps its extension because "nothing" is not a known format. The conversion
  // must still fail without writing a file.
  ConverterOptions unknownFormat = OptionsFor(WritePicture("good.xyz", picture, kFormatPng));
  unknownFormat.outFormat = L"nothing";
  const ConverterOutcome unwritable = ConvertPicture(unknownFormat, settings_);
  EXPECT_FALSE(unwritable.converted);
  ConverterOptions longName = OptionsFor(good);
  // 300 characters of suffix make the file name too long, so the save fails.
  longName.suffix = std::wstring(300, L'x');  // longer than a file name may be
  EXPECT_FALSE(ConvertPicture(longName, settings_).converted);
  // Only the blocking folder remains; no failed save left a file.
  EXPECT_EQ(OutputFiles(), std::vector<fs::path>{out_ / "good.bmp"});
}

}  // namespace
