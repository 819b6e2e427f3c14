// The program as a picture converter, started with no display: every readable format in,
// the asked format out, and a damaged input refused with one line and no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "imagekit/file_bytes.h"
#include "platform/process_liveness.h"
#include "platform/process_runner.h"
#include "tests/imagekit/dng_test_file.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/picture/converter_fixtures.h"
#include "tests/picture/psd_test_file.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace imagekit;

// TAMBLET_SEED_DIR is supplied at build time; parameters whose writtenAs is 0 are read from below
// this folder as they stand.
const fs::path kSeeds = TAMBLET_SEED_DIR;

// Each test gets a fresh scratch folder holding the output folder and the runtime folder. Run
// starts the program against that folder, and the tests inspect both folders afterwards.
class ConverterProgram : public ::testing::Test {
 protected:
  // Both folders must exist before the first run. fs::permissions with only owner_all replaces
  // every other bit, so the runtime folder ends up owner-only, the mode an XDG runtime directory
  // carries.
  ConverterProgram() {
    fs::create_directories(out_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
  }

  // Builds "-in <input> -out <out_>" followed by the caller's options. DISPLAY and WAYLAND_DISPLAY
  // are emptied so the program starts with no display. HOME and the XDG folders all point into the
  // scratch folder, so settings, state and runtime files stay inside it. A hung run ends at the 30
  // second timeout.
  platform::ProcessResult Run(const fs::path& input, std::vector<std::string> options) {
    platform::ProcessRequest request;
    request.program = TAMBLET_EXE;
    request.arguments = {"-in", input.string(), "-out", out_.string()};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    const fs::path home = scratch_.path();
    request.extraEnvironment = {{"DISPLAY", ""},
                                {"WAYLAND_DISPLAY", ""},
                                {"HOME", home.string()},
                                {"XDG_CONFIG_HOME", (home / "config").string()},
                                {"XDG_DATA_HOME", (home / "data").string()},
                                {"XDG_STATE_HOME", (home / "state").string()},
                                {"XDG_RUNTIME_DIR", (home / "run").string()}};
    // Entries a test placed in environment_ come after the fixed ones; two tests use this to
    // replace PATH.
    request.extraEnvironment.insert(request.extraEnvironment.end(), environment_.begin(), environment_.end());
    request.timeout = 30s;
    return platform::RunProcess(request);
  }

  // Returns bare file names, in whatever order directory_iterator yields. Callers either count
  // them or compare against a single expected name, so the order never matters.
  std::vector<fs::path> OutputFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(out_)) files.push_back(entry.path().filename());
    return files;
  }

  // Must stay declared before out_ and runtime_: their initialisers call scratch_.path(), and
  // members are initialised in declaration order.
  testsupport::ScratchFolder scratch_;
  std::vector<std::pair<std::string, std::string>> environment_;
  // The name contains a space, so every run passes the program an output path with a space in it.
  const fs::path out_ = scratch_.path() / "out folder";
  // This lies inside the XDG_RUNTIME_DIR that Run hands to the program (scratch/run). The tests
  // look here for "pictures-" work folders and the "Quillfen" mail folders.
  const fs::path runtime_ = scratch_.path() / "run" / "kestrelvan";
};

struct InputPicture {
  std::string name;
  ImageFormat writtenAs;  // 0: a seed file of the fuzz corpus, named by `name`
};

// Lets gtest show a failing parameter by its file name instead of by its raw bytes.
void PrintTo(const InputPicture& picture, std::ostream* out) { *out << picture.name; }

class EveryFormat : public ConverterProgram, public ::testing::WithParamInterface<InputPicture> {};

// For a parameter with a format, a 30 x 20 picture is generated and encoded in that format;
// otherwise the seed file is used as it stands. The source is loaded with the kit first so its own
// size gives the expected output height.
TEST_P(EveryFormat, ConvertsToAPngOfTheAskedWidth) {
  const InputPicture& picture = GetParam();
  fs::path input = kSeeds / picture.name;
  if (picture.writtenAs != 0) {
    input = scratch_.path() / ("in " + picture.name);
    CxImage generated = imagekit_test::MakeRgbPicture(30, 20);
    std::string error;
    ASSERT_TRUE(WriteFileBytes(input, imagekit_test::Encoded(generated, picture.writtenAs), error)) << error;
  }
  CxImage source;
  ASSERT_TRUE(source.Load(input, 0)) << input;

  // "-w 16 -aspect" asks for width 16 with the height following the source's proportions.
  const platform::ProcessResult result = Run(input, {"-w", "16", "-aspect", "-outformat", "png"});
  ASSERT_EQ(result.state, platform::ProcessState::kExited);
  EXPECT_EQ(result.exitCode, 0) << result.error.text;
  EXPECT_EQ(result.output.text, "");
  EXPECT_EQ(result.error.text, "");
  // The output keeps the input's stem: "ico/two.ico" is expected as "two.png" in out_.
  const fs::path output = out_ / (input.stem().string() + ".png");
  CxImage written;
  ASSERT_TRUE(written.Load(output, 0)) << output;
  EXPECT_EQ(written.GetType(), kFormatPng);
  EXPECT_EQ(written.GetWidth(), 16u);
  // Integer arithmetic, as the program is expected to round: for the generated 30 x 20 picture, 20
  // * 16 / 30 = 320 / 30 = 10.
  EXPECT_EQ(written.GetHeight(), source.GetHeight() * 16 / source.GetWidth());
  // Exactly one file, so no temporary or extra file is left next to the output.
  EXPECT_EQ(OutputFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryFormat,
    ::testing::Values(InputPicture{"a.bmp", kFormatBmp}, InputPicture{"a.gif", kFormatGif},
                      InputPicture{"a.jpg", kFormatJpeg}, InputPicture{"a.png", kFormatPng},
                      InputPicture{"a.tif", kFormatTiff}, InputPicture{"a.tga", kFormatTga},
                      InputPicture{"a.pcx", kFormatPcx}, InputPicture{"a.jp2", kFormatJp2},
                      InputPicture{"a.j2c", kFormatJpc}, InputPicture{"a.ppm", kFormatPnm},
                      InputPicture{"ico/two.ico", 0}, InputPicture{"wbmp/mono.wbmp", 0},
                      InputPicture{"pgx/grey.pgx", 0}, InputPicture{"ras/rgb.ras", 0},
                      InputPicture{"mng/one.mng", 0}, InputPicture{"mng/one.jng", 0},
                      InputPicture{"raw/cfa_32x32.dng", 0}),
    [](const ::testing::TestParamInfo<InputPicture>& info) {
      // gtest test names allow only letters, digits and underscores. The folder part is dropped
      // and dots become underscores: "ico/two.ico" gives "two_ico". The resulting names must stay
      // unique across the list.
      std::string name = fs::path(info.param.name).filename().string();
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// With "-outformat jpeg" the extension is expected to be ".jpe", and the suffix joins the stem
// after a space: "rgb.png" becomes "rgb small.jpe".
TEST_F(ConverterProgram, JpegOutputTakesTheThreeLetterExtensionWithSuffix) {
  const fs::path input = kSeeds / "png" / "rgb.png";
  const platform::ProcessResult result = Run(input, {"-outformat", "jpeg", "-suffix", "small"});
  EXPECT_EQ(result.exitCode, 0) << result.error.text;
  CxImage written;
  ASSERT_TRUE(written.Load(out_ / "rgb small.jpe", kFormatJpeg));
  EXPECT_EQ(written.GetType(), kFormatJpeg);
}

TEST_F(ConverterProgram, EffectSwitchesOnTheCommandLineAct) {
  const fs::path input = scratch_.path() / "colour.png";
  CxImage picture = imagekit_test::MakeRgbPicture(20, 10);
  std::string error;
  ASSERT_TRUE(WriteFileBytes(input, imagekit_test::Encoded(picture, kFormatPng), error));
  // Three effect switches run on one picture. Only the grey conversion leaves a mark that is
  // checked; the size check covers the rotation.
  const platform::ProcessResult result = Run(input, {"-autorotate", "-grayscale", "-autobalance", "-outformat", "bmp"});
  EXPECT_EQ(result.exitCode, 0) << result.error.text;
  CxImage written;
  ASSERT_TRUE(written.Load(out_ / "colour.bmp", kFormatBmp));
  // A PNG has no orientation to turn by; the grey conversion shows in every pixel.
  ASSERT_EQ(written.GetWidth(), 20u);
  ASSERT_EQ(written.GetHeight(), 10u);
  // Every one of the 200 pixels must have equal red, green and blue.
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x) {
      const RgbQuad colour = written.GetPixelColor(x, y);
      EXPECT_TRUE(colour.r == colour.g && colour.g == colour.b) << x << "," << y;
    }
  }
}

// A PNG cut to half its length must end the run with exit code 1. stdout must be empty, stderr
// must be one line starting "Cannot convert <path>: ", and out_ must stay empty.
TEST_F(ConverterProgram, DamagedInputEndsWithOneErrorLineAndNoFile) {
  CxImage picture = imagekit_test::MakeRgbPicture(40, 30);
  std::vector<std::uint8_t> bytes = imagekit_test::Encoded(picture, kFormatPng);
  bytes.resize(bytes.size() / 2);
  const fs::path input = scratch_.path() / "damaged.png";
  std::string error;
  ASSERT_TRUE(WriteFileBytes(input, bytes, error));
  const platform::ProcessResult result = Run(input, {"-w", "10"});
  ASSERT_EQ(result.state, platform::ProcessState::kExited);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output.text, "");
  // rfind with position 0 can only match at the start, so comparing the result to 0 is a
  // starts-with test.
  EXPECT_EQ(result.error.text.rfind("Cannot convert " + input.string() + ": ", 0), 0u) << result.error.text;
  // Exactly one newline means a single error line with nothing printed after it.
  EXPECT_EQ(std::count(result.error.text.begin(), result.error.text.end(), '\n'), 1);
  EXPECT_TRUE(OutputFiles().empty());
}

// Without -outformat, a source the program cannot write goes out as a JPEG named so.
TEST_F(ConverterProgram, AReadOnlySourceWithoutOutformatBecomesAJpeg) {
  // An 8 x 6 PSD with every sample 200. Run is given no options at all, so the output format is
  // the program's own choice.
  picture_test::PsdTestFile psd;
  psd.width = 8;
  psd.height = 6;
  psd.planes.assign(8 * 6 * 3, 200);
  const fs::path input = scratch_.path() / "layers.psd";
  psd.Write(input);
  const platform::ProcessResult result = Run(input, {});
  EXPECT_EQ(result.exitCode, 0) << result.error.text;
  // With no -outformat the name ends in ".jpg", unlike the ".jpe" that "-outformat jpeg" gives.
  ASSERT_EQ(OutputFiles(), std::vector<fs::path>{"layers.jpg"});
  CxImage written;
  ASSERT_TRUE(written.Load(out_ / "layers.jpg", kFormatJpeg));
  EXPECT_EQ(written.GetWidth(), 8u);
}

// Pictures the kit does not read go through the program's own loaders, at full size.
TEST_F(ConverterProgram, ReadsPsdHeicWebpAndAvifAtFullSize) {
  // The whole test is skipped unless HaveTool finds all five tools. Two of them, dwebp and
  // avifdec, are not called directly here.
  for (const char* tool : {"heif-enc", "avifenc", "cwebp", "dwebp", "avifdec"}) {
    if (!picture_test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh)";
  }
  // The PNG is the source for the three encoders. The PSD below is built from the same TwoHalves
  // picture, so all four inputs should show the same two halves.
  const fs::path png = scratch_.path() / "halves.png";
  picture_test::WritePng(picture_test::TwoHalves(64, 48), png);
  picture_test::PsdTestFile psd;
  psd.width = 64;
  psd.height = 48;
  psd.compression = 1;
  CxImage halves = picture_test::TwoHalves(64, 48);
  // The PSD samples are stored as planes: all 3072 first-channel bytes, then the second channel,
  // then the third. Pixel i sits at x = i % 64, y = i / 64; for example, i = 65 is (1, 1), and its
  // second-channel byte is at index 3072 + 65.
  psd.planes.resize(64 * 48 * 3);
  for (std::uint32_t i = 0; i < 64 * 48; ++i) {
    const RgbQuad colour = halves.GetPixelColor(i % 64, i / 64);
    psd.planes[i] = colour.r;
    psd.planes[64 * 48 + i] = colour.g;
    psd.planes[2 * 64 * 48 + i] = colour.b;
  }
  psd.Write(scratch_.path() / "p.psd");
  // Each entry is an input name and an encoder command; an empty command means the file already
  // exists. The output path is appended later: heif-enc and cwebp end with "-o" so it follows that
  // flag, while avifenc takes it as its last positional argument.
  const std::pair<const char*, std::vector<std::string>> inputs[] = {
      {"p.psd", {}},
      {"t.heic", {"heif-enc", "-t", "16", png.string(), "-o"}},
      {"w.webp", {"cwebp", "-quiet", png.string(), "-o"}},
      {"a.avif", {"avifenc", "-d", "10", png.string()}},
  };
  for (const auto& [name, encoder] : inputs) {
    SCOPED_TRACE(name);
    const fs::path input = scratch_.path() / name;
    if (!encoder.empty()) {
      // Drops the program name from the command and appends the input path as the file to produce.
      std::vector<std::string> arguments(encoder.begin() + 1, encoder.end());
      arguments.push_back(input.string());
      std::string log;
      ASSERT_TRUE(picture_test::RunEncoder(encoder.front(), arguments, input, log)) << log;
    }
    const platform::ProcessResult result = Run(input, {"-outformat", "png"});
    EXPECT_EQ(result.exitCode, 0) << result.error.text;
    CxImage written;
    ASSERT_TRUE(written.Load(out_ / (input.stem().string() + ".png"), kFormatPng));
    EXPECT_EQ(written.GetWidth(), 64u);
    EXPECT_EQ(written.GetHeight(), 48u);
    // (8, 24) lies well inside the left half and (56, 24) well inside the right half. The
    // tolerance of 24 allows for lossy encoders.
    EXPECT_TRUE(picture_test::Near(written.GetPixelColor(8, 24), {255, 0, 0, 255}, 24));
    EXPECT_TRUE(picture_test::Near(written.GetPixelColor(56, 24), {0, 0, 255, 255}, 24));
  }
  // After all four conversions, no "pictures-" work folder may remain in the runtime folder.
  for (const auto& entry : fs::directory_iterator(runtime_)) {
    EXPECT_EQ(entry.path().filename().string().rfind("pictures-", 0), std::string::npos) << entry.path();
  }
}

// A WebP about to shrink is scaled by its decoder straight to the new size; one that grows is
// decoded whole and resampled. Alpha comes through either way.
TEST_F(ConverterProgram, WebpShrinksWhileItDecodes) {
  for (const char* tool : {"cwebp", "dwebp"}) {
    if (!picture_test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh)";
  }
  const fs::path png = scratch_.path() / "halves.png";
  // With the third argument set, the checks below expect the left half opaque and the right half
  // near alpha 128.
  picture_test::WritePng(picture_test::TwoHalves(64, 48, true), png);
  const fs::path input = scratch_.path() / "w.webp";
  std::string log;
  // Lossless, so any difference in colour or alpha comes from the program's scaling, not from the
  // encoder.
  ASSERT_TRUE(picture_test::RunEncoder("cwebp", {"-quiet", "-lossless", png.string(), "-o", input.string()}, input, log))
      << log;
  // The source is 64 x 48. "-w 16 -aspect" gives 48 * 16 / 64 = 12. "-w 32 -h 12" sets both sides
  // without keeping proportion. "-w 128 -aspect" doubles the picture to 128 x 96, the growing
  // case.
  const struct {
    std::vector<std::string> size;
    std::uint32_t width, height;
  } cases[] = {
      {{"-w", "16", "-aspect"}, 16, 12},
      {{"-w", "32", "-h", "12"}, 32, 12},
      {{"-w", "128", "-aspect"}, 128, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    std::vector<std::string> arguments = {"-outformat", "png"};
    arguments.insert(arguments.end(), c.size.begin(), c.size.end());
    const platform::ProcessResult result = Run(input, arguments);
    EXPECT_EQ(result.exitCode, 0) << result.error.text;
    CxImage written;
    ASSERT_TRUE(written.Load(out_ / "w.png", kFormatPng));
    EXPECT_EQ(written.GetWidth(), c.width);
    EXPECT_EQ(written.GetHeight(), c.height);
    // The middle row, sampled at an eighth and seven eighths of the width (2 and 14 when the width
    // is 16), away from the seam in the centre.
    const std::uint32_t y = c.height / 2;
    EXPECT_TRUE(picture_test::Near(written.GetPixelColor(c.width / 8, y), {255, 0, 0, 255}, 24));
    EXPECT_TRUE(picture_test::Near(written.GetPixelColor(c.width * 7 / 8, y), {0, 0, 255, 255}, 24));
    // The alpha must survive scaling in all three cases, both the shrink during decoding and the
    // resampled enlargement.
    ASSERT_TRUE(written.AlphaIsValid());
    EXPECT_NEAR(written.GetAlphaRow(y)[c.width / 8], 255, 2);
    EXPECT_NEAR(written.GetAlphaRow(y)[c.width * 7 / 8], 128, 4);
  }
}

TEST_F(ConverterProgram, WebpOutputIsReadByTheDecoderAndAMissingConverterIsOneLine) {
  if (!picture_test::HaveTool("dwebp")) GTEST_SKIP() << "dwebp is not installed (scripts/setup.sh)";
  const fs::path input = scratch_.path() / "halves.png";
  picture_test::WritePng(picture_test::TwoHalves(40, 30), input);
  // 40 x 30 at width 20 with -aspect gives 30 * 20 / 40 = 15.
  platform::ProcessResult result = Run(input, {"-outformat", "webp", "-w", "20", "-aspect"});
  EXPECT_EQ(result.exitCode, 0) << result.error.text;
  const fs::path webp = out_ / "halves.webp";
  std::string log;
  // The program's WebP output is decoded back to a PNG by the separate dwebp tool, so the output
  // is checked by a reader other than the program itself.
  ASSERT_TRUE(picture_test::RunEncoder("dwebp", {webp.string(), "-o", (scratch_.path() / "back.png").string()},
                                       scratch_.path() / "back.png", log))
      << log;
  CxImage back;
  ASSERT_TRUE(back.Load(scratch_.path() / "back.png", kFormatPng));
  EXPECT_EQ(back.GetWidth(), 20u);
  EXPECT_EQ(back.GetHeight(), 15u);

  // Removing the first output lets the failing run below be checked by an empty out_.
  fs::remove(webp);
  // PATH now holds only the scratch folder, which has no cwebp, so the program cannot find its
  // WebP encoder and must fail with one line.
  environment_ = {{"PATH", scratch_.path().string()}};
  result = Run(input, {"-outformat", "webp"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.error.text, "Cannot convert " + input.string() + ": cwebp not found: install the Debian package webp\n");
  EXPECT_TRUE(OutputFiles().empty());
}

using Bytes = std::vector<std::uint8_t>;

// Writes the low `bytes` bytes of value, least significant first: PutLe(out, 0x0102, 2) appends 02
// 01.
void PutLe(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One entry of an icon or cursor: a bottom-up DIB of `bits` per pixel (palette included),
// whose height counts the AND mask that follows it.
struct IconEntry {
  // Used as both width and height; it also goes into the directory as a single byte.
  std::uint32_t side;
  std::uint16_t bits;
  Bytes palette;  // B, G, R, 0 quads
  Bytes pixels;   // rows bottom first, each padded to 4 bytes
  Bytes mask;     // the same for the 1-bit AND mask (1: transparent)
};

// Builds the file in three parts: a 6-byte header (reserved 0, type, count), a 16-byte directory
// entry per picture, then the DIBs in order. Type 1 is used for icons and type 2 for cursors. The
// first DIB starts after header and directory: with 3 entries, 6 + 48 = 54.
Bytes IconFile(std::uint16_t type, const std::vector<IconEntry>& entries) {
  Bytes file;
  PutLe(file, 0, 2);
  PutLe(file, type, 2);
  PutLe(file, static_cast<std::uint32_t>(entries.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  Bytes data;
  for (const IconEntry& entry : entries) {
    Bytes dib;
    // A 40-byte BITMAPINFOHEADER. The height is doubled because it covers the colour rows plus the
    // AND mask rows. After planes and bit count, six zero dwords fill the remaining fields,
    // totalling 4 + 4 + 4 + 2 + 2 + 24 = 40 bytes.
    for (const std::uint32_t value : {40u, entry.side, entry.side * 2}) PutLe(dib, value, 4);
    PutLe(dib, 1, 2);
    PutLe(dib, entry.bits, 2);
    for (int i = 0; i < 6; ++i) PutLe(dib, 0, 4);
    for (const Bytes* part : {&entry.palette, &entry.pixels, &entry.mask}) dib.insert(dib.end(), part->begin(), part->end());
    // Width and height bytes, then a colour count of 0 and the reserved byte.
    file.insert(file.end(), {static_cast<std::uint8_t>(entry.side), static_cast<std::uint8_t>(entry.side), 0, 0});
    PutLe(file, type == 2 ? 3 : 1, 2);                // a cursor's hot spot, an icon's planes
    PutLe(file, type == 2 ? 3 : entry.bits, 2);
    PutLe(file, static_cast<std::uint32_t>(dib.size()), 4);
    // Each entry points past the header, the directory and the DIBs already collected in data.
    PutLe(file, offset + static_cast<std::uint32_t>(data.size()), 4);
    data.insert(data.end(), dib.begin(), dib.end());
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// A 32-bit entry of one opaque colour.
IconEntry SolidEntry(std::uint32_t side, RgbQuad colour) {
  // Four bytes per pixel in B, G, R, A order with alpha 255. A 32-bit row is already a multiple of
  // 4 bytes, so no padding is needed. The mask is all zero, so nothing is transparent.
  IconEntry entry{side, 32, {}, {}, {}};
  for (std::uint32_t i = 0; i < side * side; ++i) entry.pixels.insert(entry.pixels.end(), {colour.b, colour.g, colour.r, 255});
  entry.mask.assign(side * 4, 0);  // rows of up to 32 pixels
  return entry;
}

// A 32 x 32 cursor entry: black left half and white right half (1-bit), or a grey ramp
// (8-bit grey palette); the mask makes the top half transparent.
IconEntry MaskedCursorEntry(std::uint16_t bits) {
  // The palette has 2^bits entries: two for 1 bit (grey 0 and 255), 256 for 8 bits (grey equal to
  // the index). A 1-bit row of 32 pixels is 4 bytes: two 0x00 bytes give 16 pixels of index 0, two
  // 0xFF bytes 16 of index 1. An 8-bit row holds x * 8, so x = 31 is 248. Mask rows from 16 upward
  // are stored last but are the picture's top half, and 0xFF makes them transparent.
  IconEntry entry{32, bits, {}, {}, {}};
  for (std::uint32_t i = 0; i < (1u << bits); ++i) {
    const auto grey = static_cast<std::uint8_t>(bits == 1 ? i * 255 : i);
    entry.palette.insert(entry.palette.end(), {grey, grey, grey, 0});
  }
  for (std::uint32_t row = 0; row < 32; ++row) {
    if (bits == 1) {
      entry.pixels.insert(entry.pixels.end(), {0x00, 0x00, 0xFF, 0xFF});
    } else {
      for (std::uint32_t x = 0; x < 32; ++x) entry.pixels.push_back(static_cast<std::uint8_t>(x * 8));
    }
    const std::uint8_t clear = row >= 16 ? 0xFF : 0x00;  // stored bottom first
    entry.mask.insert(entry.mask.end(), {clear, clear, clear, clear});
  }
  return entry;
}

// Icons give their entry nearest 512 x 512, scaled to it; cursors with 1-bit and grey
// pictures and their masks convert, to a JPEG when no output format is asked.
TEST_F(ConverterProgram, IconsAndCursorsGiveTheirEntryNearest512) {
  std::string error;
  const fs::path icon = scratch_.path() / "three.ico";
  ASSERT_TRUE(WriteFileBytes(icon, IconFile(1, {SolidEntry(16, {255, 0, 0, 255}), SolidEntry(48, {0, 0, 255, 255}),
                                               SolidEntry(32, {0, 255, 0, 255})}),
                             error));
  platform::ProcessResult result = Run(icon, {"-outformat", "png"});
  EXPECT_EQ(result.exitCode, 0) << result.error.text;
  CxImage image;
  ASSERT_TRUE(image.Load(out_ / "three.png", kFormatPng));
  EXPECT_EQ(image.GetWidth(), 512u);
  EXPECT_EQ(image.GetHeight(), 512u);
  EXPECT_TRUE(picture_test::Near(image.GetPixelColor(256, 256), {0, 0, 255, 255}, 4));

  // Each 32 x 32 cursor is scaled 16 times. Output row 100 maps to source row 6 in the clear half,
  // and row 400 to row 25 in the opaque half. Column 20 maps to source column 1 (index 0, black);
  // column 500 maps to column 31, which is white for 1 bit and 31 * 8 = 248 for the grey ramp.
  for (const std::uint16_t bits : {1, 8}) {
    SCOPED_TRACE(testing::Message() << bits << "-bit cursor");
    const std::string name = "pointer" + std::to_string(bits);
    const fs::path cursor = scratch_.path() / (name + ".cur");
    ASSERT_TRUE(WriteFileBytes(cursor, IconFile(2, {MaskedCursorEntry(bits)}), error));
    result = Run(cursor, {"-outformat", "png"});
    EXPECT_EQ(result.exitCode, 0) << result.error.text;
    CxImage png;
    ASSERT_TRUE(png.Load(out_ / (name + ".png"), kFormatPng));
    EXPECT_EQ(png.GetWidth(), 512u);
    ASSERT_TRUE(png.AlphaIsValid());
    EXPECT_EQ(png.GetAlphaRow(100)[256], 0);    // the top half is clear
    EXPECT_EQ(png.GetAlphaRow(400)[256], 255);  // the bottom half is not
    EXPECT_TRUE(picture_test::Near(png.GetPixelColor(20, 400), {0, 0, 0, 255}, 12));
    EXPECT_TRUE(picture_test::Near(png.GetPixelColor(500, 400), bits == 1 ? RgbQuad{255, 255, 255, 255}
                                                                             : RgbQuad{248, 248, 248, 255}, 12));
    // The same cursor with no options must produce a ".jpg" next to the PNG.
    result = Run(cursor, {});
    EXPECT_EQ(result.exitCode, 0) << result.error.text;
    EXPECT_TRUE(fs::exists(out_ / (name + ".jpg")));
  }
}

// A camera file, PSD, icon or a picture of the kit's formats converts whole; cut, it is refused
// with one line naming the cause, and no file is written (a camera file is not read as its
// small preview).
TEST_F(ConverterProgram, CutFilesAreRefusedAsTruncatedOrDamaged) {
  // Each sample first converts whole to exactly one PNG. Then every listed prefix of it must be
  // refused. The camera file is cut twice, at half its length and one byte short.
  const imagekit_test::DngTestFile dng = imagekit_test::CameraFileWithPreview(160, 120);
  picture_test::PsdTestFile psd;
  psd.width = 40;
  psd.height = 30;
  psd.compression = 1;
  for (std::uint32_t i = 0; i < 3 * 40 * 30; ++i) psd.planes.push_back(static_cast<std::uint8_t>(i / 7));
  const Bytes icon = IconFile(1, {SolidEntry(32, {255, 0, 0, 255}), SolidEntry(16, {0, 0, 255, 255})});
  CxImage picture = imagekit_test::MakeRgbPicture(60, 40);
  const Bytes jpeg = imagekit_test::Encoded(picture, kFormatJpeg);
  const Bytes tiff = imagekit_test::Encoded(picture, kFormatTiff);
  const struct {
    std::string name;
    Bytes bytes;
    std::vector<std::size_t> cutSizes;
  } samples[] = {
      {"camera.dng", dng.bytes, {dng.bytes.size() / 2, dng.bytes.size() - 1}},
      {"layers.psd", psd.Bytes(), {psd.Bytes().size() * 9 / 10}},
      {"two sizes.ico", icon, {icon.size() * 9 / 10}},
      {"photo.jpg", jpeg, {jpeg.size() / 2}},
      {"scan.tif", tiff, {tiff.size() * 9 / 10}},
  };
  std::string error;
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.name);
    const fs::path whole = scratch_.path() / sample.name;
    ASSERT_TRUE(WriteFileBytes(whole, sample.bytes, error));
    platform::ProcessResult result = Run(whole, {"-outformat", "png"});
    EXPECT_EQ(result.exitCode, 0) << result.error.text;
    EXPECT_EQ(OutputFiles().size(), 1u);
    // Emptying out_ after the whole-file run lets each cut run be checked by an empty folder.
    fs::remove_all(out_);
    fs::create_directories(out_);
    for (const std::size_t size : sample.cutSizes) {
      SCOPED_TRACE(size);
      const fs::path cut = scratch_.path() / ("cut " + sample.name);
      // Writes only the first `size` bytes of the sample; the cast gives the iterator offset a
      // signed type.
      ASSERT_TRUE(WriteFileBytes(cut, Bytes(sample.bytes.begin(), sample.bytes.begin() + static_cast<long>(size)),
                                 error));
      result = Run(cut, {"-outformat", "png"});
      ASSERT_EQ(result.state, platform::ProcessState::kExited);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.error.text.rfind("Cannot convert " + cut.string() + ": ", 0), 0u) << result.error.text;
      // Beyond the "Cannot convert" prefix, the single line must name the cause as truncated or
      // damaged.
      EXPECT_NE(result.error.text.find(": the file is truncated or damaged"), std::string::npos) << result.error.text;
      EXPECT_EQ(std::count(result.error.text.begin(), result.error.text.end(), '\n'), 1);
      EXPECT_TRUE(OutputFiles().empty());
    }
  }
}

// A conversion killed while its outside converter runs leaves its work folder; the next start
// removes it, and keeps the folders of running processes and names of other kinds.
TEST_F(ConverterProgram, AKilledConversionsWorkFolderGoesAtTheNextStart) {
  // The fake avifdec first on PATH creates the marker file and then sleeps. This holds the program
  // inside its outside converter until the test kills it.
  const fs::path bin = scratch_.path() / "bin";
  const fs::path started = scratch_.path() / "converter started";
  fs::create_directories(bin);
  std::ofstream(bin / "avifdec") << "#!/bin/sh\n: > '" << started.string() << "'\nexec sleep 300\n";
  fs::permissions(bin / "avifdec", fs::perms::owner_all);
  environment_ = {{"PATH", bin.string() + ":/usr/bin:/bin"}};
  const fs::path input = scratch_.path() / "photo.avif";
  // The content is never decoded; only the .avif name matters for sending the file to avifdec.
  std::ofstream(input) << "not decoded by the fake converter";

  // Run cannot be used here because it has a fixed 30 second timeout and no cancel flag. A thread
  // runs the program instead, while this thread polls up to 1200 * 100 ms = 120 s for the marker
  // and then sets the flag.
  std::atomic<bool> kill{false};
  platform::ProcessResult killed;
  std::thread run([&] {
    platform::ProcessRequest request;
    request.program = TAMBLET_EXE;
    request.arguments = {"-in", input.string(), "-out", out_.string()};
    // The same scratch HOME and XDG folders as Run, so the work folder lands in runtime_, plus the
    // PATH leading to the fake converter.
    request.extraEnvironment = {{"DISPLAY", ""},
                                {"HOME", scratch_.path().string()},
                                {"XDG_CONFIG_HOME", (scratch_.path() / "config").string()},
                                {"XDG_DATA_HOME", (scratch_.path() / "data").string()},
                                {"XDG_STATE_HOME", (scratch_.path() / "state").string()},
                                {"XDG_RUNTIME_DIR", (scratch_.path() / "run").string()},
                                {"PATH", bin.string() + ":/usr/bin:/bin"}};
    request.timeout = 5min;
    request.cancel = &kill;
    killed = platform::RunProcess(request);
  });
  for (int i = 0; i < 1200 && !fs::exists(started); ++i) std::this_thread::sleep_for(100ms);
  kill = true;
  run.join();
  ASSERT_TRUE(fs::exists(started)) << "the fake converter never ran";
  // Setting the cancel flag must have ended the program by a signal, not by a normal exit.
  EXPECT_EQ(killed.state, platform::ProcessState::kSignalled);

  // Lists only "pictures-" names, sorted. In ASCII, digits sort before letters, so a
  // "pictures-<pid>…" name comes before "pictures-other".
  const auto workFolders = [this] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(runtime_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("pictures-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> left = workFolders();
  ASSERT_EQ(left.size(), 1u);
  // The killed run's folder must carry digits identifying its owner; the later cleanup depends on
  // them.
  EXPECT_NE(left[0].find_first_of("0123456789"), std::string::npos) << "named by its owner: " << left[0];
  // This test process is alive, so a folder under its own pid must survive the next start.
  // "pictures-other" has no owner in its name and must survive too.
  const std::string running = "pictures-" + std::to_string(::getpid()) + "-Xy12Ab";
  fs::create_directories(runtime_ / running);
  fs::create_directories(runtime_ / "pictures-other");
  // A killed run's folder whose process id this test's process took: another start time.
  const std::uint64_t ownStart = platform::ProcessStartTime(::getpid());
  // The pid is live, but the start time is one past the real one, so the folder belongs to an
  // ended run whose pid was reused and must be removed.
  const std::string idTaken = std::to_string(::getpid()) + "-" + std::to_string(ownStart + 1);
  fs::create_directories(runtime_ / ("pictures-" + idTaken + "-Ab12Xy"));

  const fs::path png = scratch_.path() / "halves.png";
  picture_test::WritePng(picture_test::TwoHalves(8, 6), png);
  // This plain conversion is the "next start": it must remove the killed run's folder and the one
  // with the wrong start time, and keep the other two.
  const platform::ProcessResult next = Run(png, {"-outformat", "bmp"});
  EXPECT_EQ(next.exitCode, 0) << next.error.text;
  EXPECT_EQ(workFolders(), (std::vector<std::string>{running, "pictures-other"}));
}

// Every command-line run, not the window's start alone, removes the mail work folders of
// processes that no longer run, a zombie's (ended, not yet reaped) among them.
TEST_F(ConverterProgram, EveryRunRemovesTheMailWorkFoldersOfEndedProcesses) {
  // The zombie has ended but is not reaped. The second child exits at once and is reaped by
  // waitpid, so its pid no longer names a running process.
  const testsupport::ZombieChild zombie;
  const pid_t ended = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  // One mail work folder each for the zombie, the reaped child and this live test process, each
  // holding a file so a non-empty folder has to be removed.
  const fs::path mailFolders = runtime_ / "Quillfen";
  for (const pid_t pid : {zombie.pid(), ended, ::getpid()}) {
    fs::create_directories(mailFolders / std::to_string(pid) / "job_1");
    std::ofstream(mailFolders / std::to_string(pid) / "job_1" / "index.html") << "left behind";
  }
  const fs::path png = scratch_.path() / "halves.png";
  picture_test::WritePng(picture_test::TwoHalves(8, 6), png);
  // A command-line conversion with no mail involved must still remove the two ended processes'
  // folders and leave this process's folder and file in place.
  const platform::ProcessResult run = Run(png, {"-outformat", "bmp"});
  EXPECT_EQ(run.exitCode, 0) << run.error.text;
  EXPECT_FALSE(fs::exists(mailFolders / std::to_string(zombie.pid())));
  EXPECT_FALSE(fs::exists(mailFolders / std::to_string(ended)));
  EXPECT_TRUE(fs::exists(mailFolders / std::to_string(::getpid()) / "job_1" / "index.html"));
}

}  // namespace
