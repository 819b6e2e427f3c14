// HEIC, WebP and AVIF through the outside converters, made by the Debian encoders; WebP
// written back; a missing converter named with its package; no work file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string_view>

#include "imagekit/cut_file.h"
#include "imagekit/file_bytes.h"
#include "picture/heif_loader.h"
#include "picture/image_type.h"
#include "picture/load_picture.h"
#include "picture/picture_file.h"
#include "tests/picture/converter_fixtures.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_tmpfs.h"

namespace {

namespace fs = std::filesystem;
using namespace picture_test;

// Each test runs with its own private temporary folder and the program's tools in PATH.
class OutsideConverters : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"heif-enc", "avifenc", "cwebp", "img2webp", "dwebp", "avifdec", "webpmux"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh)";
    }
    fs::create_directories(scratch_.path() / "run");
    // Only the owner may read, write or enter the run folder, as a private runtime folder is kept;
    // a later test shows a work folder open to everyone being refused with Permission denied.
    fs::permissions(scratch_.path() / "run", fs::perms::owner_all);
    environment_.Set("XDG_RUNTIME_DIR", (scratch_.path() / "run").string());
    // The build's tools folder comes first, so the program's own helper is found there, while
    // /usr/bin and /bin supply the encoders. Tests that need a tool to be out of reach replace
    // PATH later.
    environment_.Set("PATH", std::string(TAMBLET_TOOLS_DIR) + ":/usr/bin:/bin");
    // halves.png is the plain picture. alpha.png adds transparency, and the cases expect its right
    // half near 128. green.png has a green left half and comes first in the two-picture HEIC,
    // whose primary picture must come out green.
    WritePng(TwoHalves(64, 48), In("halves.png"));
    WritePng(TwoHalves(64, 48, true), In("alpha.png"));
    WritePng(TwoHalves(64, 48, false, {0, 255, 0, 255}), In("green.png"));
  }

  // Joins a name to the scratch folder without checking that the file exists; every file a test
  // names lives directly there.
  fs::path In(const std::string& name) const { return scratch_.path() / name; }

  // Whatever the loads left in the private temporary folder: every work folder must be gone.
  std::vector<fs::path> WorkFilesLeft() const {
    // Lists every file and folder below run/kestrelvan at any depth. An absent or empty kestrelvan
    // gives an empty list, so the work folder itself may stay as long as nothing is left inside
    // it.
    std::vector<fs::path> left;
    const fs::path root = scratch_.path() / "run" / "kestrelvan";
    if (fs::exists(root)) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) left.push_back(entry.path());
    }
    return left;
  }

  // Holds the sources, the encoded files and the run folder; the tests reach them through In.
  testsupport::ScratchFolder scratch_;
  testsupport::ScopedEnvironment environment_;
};

// One encoded picture and what loading it must give. quick is passed as LoadPictureFile's last
// argument, and width and height are the expected size. left is the colour expected in the left
// half; the right half is expected blue in every case. tolerance is the allowance handed to Near,
// and alpha says whether AlphaIsValid must hold.
struct MadePicture {
  const char* name;
  const char* encoder;
  std::vector<std::string> arguments;  // "{in}" dir-relative names are completed below
  const char* file;
  bool quick;
  std::uint32_t width, height;
  RgbQuad left;
  int tolerance;
  bool alpha;
};

// Encodes each case with its tool and loads it by the type its file name gives. It then checks the
// size, one pixel in each half of the middle row, the alpha channel where there is one, and that
// no work file was left. Quick loads may change the size: a 16-pixel HEIC thumbnail gives 16 x 12,
// quick WebP is expected at 200 x 150, and quick AVIF stays at full size.
TEST_F(OutsideConverters, EachFormatLoadsAtItsSizeWithItsColours) {
  const RgbQuad red{255, 0, 0, 255}, green{0, 255, 0, 255};
  const MadePicture cases[] = {
      {"HEIC", "heif-enc", {"-q", "90", "halves.png", "-o", "one.heic"}, "one.heic", false, 64, 48, red, 24, false},
      {"HEIC with several pictures: the primary", "heif-enc", {"green.png", "halves.png", "-o", "two.heic"}, "two.heic",
       false, 64, 48, green, 24, false},
      {"HEIC thumbnail in quick mode", "heif-enc", {"-t", "16", "halves.png", "-o", "thumb.heic"}, "thumb.heic", true,
       16, 12, red, 40, false},
      {"HEIC with a thumbnail at full size", "heif-enc", {"-t", "16", "halves.png", "-o", "thumb2.heic"}, "thumb2.heic",
       false, 64, 48, red, 24, false},
      {"HEIC without a thumbnail in quick mode", "heif-enc", {"halves.png", "-o", "nothumb.heic"}, "nothumb.heic", true,
       64, 48, red, 24, false},
      {"HEIC with alpha", "heif-enc", {"-q", "90", "alpha.png", "-o", "alpha.heic"}, "alpha.heic", false, 64, 48, red,
       24, true},
      {"HEIC with alpha in quick mode", "heif-enc", {"-t", "32", "alpha.png", "-o", "alphat.heic"}, "alphat.heic", true,
       32, 24, red, 40, true},
      {"WebP lossy", "cwebp", {"-quiet", "-q", "90", "halves.png", "-o", "lossy.webp"}, "lossy.webp", false, 64, 48, red,
       24, false},
      {"WebP lossless", "cwebp", {"-quiet", "-lossless", "halves.png", "-o", "lossless.webp"}, "lossless.webp", false, 64,
       48, red, 0, false},
      {"WebP quick is 200 wide", "cwebp", {"-quiet", "-lossless", "halves.png", "-o", "small.webp"}, "small.webp", true,
       200, 150, red, 8, false},
      {"WebP with alpha", "cwebp", {"-quiet", "-lossless", "-exact", "alpha.png", "-o", "alpha.webp"}, "alpha.webp",
       false, 64, 48, red, 0, true},
      {"WebP animation: its first frame", "img2webp", {"-lossless", "halves.png", "-d", "100", "green.png", "-o",
       "anim.webp"}, "anim.webp", false, 64, 48, red, 0, false},
      {"AVIF 8-bit", "avifenc", {"-d", "8", "halves.png", "a8.avif"}, "a8.avif", false, 64, 48, red, 24, false},
      {"AVIF 10-bit", "avifenc", {"-d", "10", "halves.png", "a10.avif"}, "a10.avif", true, 64, 48, red, 24, false},
      {"AVIF 12-bit", "avifenc", {"-d", "12", "halves.png", "a12.avif"}, "a12.avif", false, 64, 48, red, 24, false},
      {"AVIF with alpha", "avifenc", {"alpha.png", "alpha.avif"}, "alpha.avif", false, 64, 48, red, 24, true},
      {"AVIF with a colour profile a PNG cannot hold", "avifenc", {"--icc", "junk.icc", "halves.png", "icc.avif"},
       "icc.avif", false, 64, 48, red, 24, false},
  };
  std::string written;
  // The last case embeds this 200-byte profile with --icc, so it is written once before the loop;
  // written collects any write error for the failure message.
  ASSERT_TRUE(imagekit::WriteFileBytes(In("junk.icc"), std::vector<std::uint8_t>(200, 0x5A), written)) << written;
  for (const MadePicture& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
      // Any argument holding a dot is taken as a file name and becomes a full path in the scratch
      // folder. Options and numbers such as "-q" and "90" pass unchanged.
      arguments.push_back(argument.find('.') != std::string::npos ? In(argument).string() : argument);
    }
    std::string log;
    // RunEncoder is also given the expected output file; the tool's output goes into log for the
    // failure message.
    ASSERT_TRUE(RunEncoder(c.encoder, arguments, In(c.file), log)) << log;
    CxImage image;
    ASSERT_TRUE(picture::LoadPictureFile(In(c.file), ImageTypeOfFile(In(c.file)), image, c.quick))
        << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    // The pixels sit on the middle row at an eighth and seven eighths of the width, well clear of
    // the seam between the halves: for 64 wide, x = 8 and x = 56; for the 200-wide quick WebP, x =
    // 25 and x = 175.
    const std::uint32_t y = c.height / 2;
    EXPECT_TRUE(Near(image.GetPixelColor(c.width / 8, y), c.left, c.tolerance));
    EXPECT_TRUE(Near(image.GetPixelColor(c.width * 7 / 8, y), {0, 0, 255, 255}, c.tolerance));
    // An assertion, so the alpha row is never read from a picture without alpha.
    ASSERT_EQ(image.AlphaIsValid(), c.alpha);
    if (c.alpha) {
      // The left half must be fully opaque, and the right half within 2 of 128.
      EXPECT_EQ(image.GetAlphaRow(y)[c.width / 8], 255);
      EXPECT_NEAR(image.GetAlphaRow(y)[c.width * 7 / 8], 128, 2);
    }
    // Checked inside the loop, so a leftover file is reported through SCOPED_TRACE under the case
    // that left it.
    EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
  }
}

// Four coloured quarters: red and blue above, green and white below.
CxImage Quarters(std::uint32_t width, std::uint32_t height) {
  // The colour index adds 2 for the bottom half and 1 for the right half. At 64 x 48, pixel (40,
  // 10) takes index 1, blue, and (10, 30) takes index 2, green.
  CxImage image;
  image.Create(width, height, 24);
  const RgbQuad colours[] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) image.SetPixelColor(x, y, colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
  return image;
}

// The picture's size and the colours at its quarters' centres, as text to compare.
std::string Layout(const CxImage& image) {
  const std::uint32_t w = image.GetWidth(), h = image.GetHeight();
  // Each channel above 128 gives its letter, else a dash: red is "r--", blue "--b", green "-g-"
  // and white "rgb". Small coding errors therefore leave the text unchanged.
  const auto name = [](RgbQuad c) {
    return std::string(c.r > 128 ? "r" : "-") + (c.g > 128 ? "g" : "-") + (c.b > 128 ? "b" : "-");
  };
  // Samples the centre of each quarter, top pair then bottom pair. At 64 x 48 the points are (16,
  // 12), (48, 12), (16, 36) and (48, 36), which give "64x48 r-- --b / -g- rgb" for the unturned
  // Quarters picture.
  return std::to_string(w) + "x" + std::to_string(h) + " " + name(image.GetPixelColor(w / 4, h / 4)) + " " +
         name(image.GetPixelColor(w * 3 / 4, h / 4)) + " / " + name(image.GetPixelColor(w / 4, h * 3 / 4)) + " " +
         name(image.GetPixelColor(w * 3 / 4, h * 3 / 4));
}

// Encodes the quarters picture with each set of avifenc transform options and requires the
// program's AVIF load and heif2image to give the same expected layout. A quarter turn swaps the
// sizes to 48 x 64. For example, one anticlockwise quarter turn puts blue and white on top and red
// and green below.
TEST_F(OutsideConverters, AnAvifIsTurnedAndMirroredAsTheFileSaysAsLibheifDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* layout;  // size, then the top and the bottom quarters' colours
  };
  // irot turns anticlockwise; imir 0 reverses the rows, 1 the columns; rotation comes first.
  const Case cases[] = {
      {"as stored", {}, "64x48 r-- --b / -g- rgb"},
      {"mirrored top to bottom", {"--imir", "0"}, "64x48 -g- rgb / r-- --b"},
      {"mirrored left to right", {"--imir", "1"}, "64x48 --b r-- / rgb -g-"},
      {"a quarter turn", {"--irot", "1"}, "48x64 --b rgb / r-- -g-"},
      {"a half turn", {"--irot", "2"}, "64x48 rgb -g- / --b r--"},
      {"three quarter turns", {"--irot", "3"}, "48x64 -g- r-- / rgb --b"},
      {"a quarter turn, then mirrored top to bottom", {"--irot", "1", "--imir", "0"}, "48x64 r-- -g- / --b rgb"},
      {"a quarter turn, then mirrored left to right", {"--irot", "1", "--imir", "1"}, "48x64 rgb --b / -g- r--"},
  };
  WritePng(Quarters(64, 48), In("quarters.png"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.options;
    // -l asks avifenc for lossless coding; the source and output paths follow the transform
    // options.
    arguments.insert(arguments.end(), {"-l", In("quarters.png").string(), In("turned.avif").string()});
    std::string log;
    ASSERT_TRUE(RunEncoder("avifenc", arguments, In("turned.avif"), log)) << log;
    CxImage image;
    // The format is given directly here rather than taken from the file name.
    ASSERT_TRUE(picture::LoadPictureFile(In("turned.avif"), picture::kFormatAvif, image, false))
        << image.GetLastError();
    EXPECT_EQ(Layout(image), c.layout);
    CxImage throughLibheif;
    // heif2image reads the same file through libheif, and it must agree with the same layout.
    ASSERT_TRUE(heif2image(In("turned.avif"), throughLibheif, false)) << throughLibheif.GetLastError();
    EXPECT_EQ(Layout(throughLibheif), c.layout);
    // Removed so that each case's encoder writes a fresh file.
    fs::remove(In("turned.avif"));
  }
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

// Saves a 40 x 30 picture as WebP and checks it by decoding with dwebp. It then makes cwebp
// unreachable and requires a second save to fail with a message naming the package, leaving the
// earlier out.webp byte for byte as it was.
TEST_F(OutsideConverters, WritesWebpThatTheDecoderReadsAndKeepsTheTargetWhenTheEncoderIsMissing) {
  CxImage image = TwoHalves(40, 30);
  std::string error;
  ASSERT_TRUE(picture::SavePictureFile(image, In("out.webp"), picture::kFormatWebp, error)) << error;
  std::string log;
  EXPECT_TRUE(RunEncoder("dwebp", {In("out.webp").string(), "-o", In("check.png").string()}, In("check.png"), log))
      << log;
  CxImage back;
  // The picture is read back from the PNG that dwebp wrote, not through the program's WebP
  // converter.
  ASSERT_TRUE(back.Load(In("check.png"), imagekit::kFormatPng));
  EXPECT_EQ(back.GetWidth(), 40u);
  EXPECT_TRUE(Near(back.GetPixelColor(2, 2), {255, 0, 0, 255}, 24));

  std::vector<std::uint8_t> before;
  ASSERT_TRUE(imagekit::ReadFileBytes(In("out.webp"), before, error));
  // The scratch folder holds no programs, so with it as the whole PATH no converter can be found.
  environment_.Set("PATH", scratch_.path().string());
  EXPECT_FALSE(picture::SavePictureFile(image, In("out.webp"), picture::kFormatWebp, error));
  EXPECT_EQ(error, "cwebp not found: install the Debian package webp");
  std::vector<std::uint8_t> after;
  ASSERT_TRUE(imagekit::ReadFileBytes(In("out.webp"), after, error));
  EXPECT_EQ(after, before);
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

// Makes one file of each converted format while the tools are reachable, then takes them off PATH.
// Each load must fail, leave the picture invalid, and name the missing tool and where it comes
// from.
TEST_F(OutsideConverters, AMissingConverterIsNamedWithWhatBringsIt) {
  std::string log;
  ASSERT_TRUE(RunEncoder("cwebp", {"-quiet", In("halves.png").string(), "-o", In("a.webp").string()}, In("a.webp"), log));
  ASSERT_TRUE(RunEncoder("avifenc", {In("halves.png").string(), In("a.avif").string()}, In("a.avif"), log));
  ASSERT_TRUE(RunEncoder("heif-enc", {In("halves.png").string(), "-o", In("a.heic").string()}, In("a.heic"), log));
  environment_.Set("PATH", scratch_.path().string());
  const std::pair<const char*, const char*> cases[] = {
      {"a.webp", "dwebp not found: install the Debian package webp"},
      {"a.avif", "avifdec not found: install the Debian package libavif-bin"},
      {"a.heic", "heif not found: it is built with the program into its tools/ folder on the Debian package libheif1"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    // Starts from a valid 4 x 4 picture, so IsValid being false shows that the failed load cleared
    // it.
    CxImage image = TwoHalves(4, 4);
    EXPECT_FALSE(picture::LoadPictureFile(In(file), ImageTypeOfFile(In(file)), image, false));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetLastError(), message);
  }
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

// The AVIF with its alpha item's pixi association pointing at the item's ispe: ispe repeated
// and pixi missing, which avifdec refuses and libheif reads.
std::vector<std::uint8_t> WithRepeatedProperty(std::vector<std::uint8_t> avif) {
  // Finds the first occurrence of a four-letter box type and returns where its box starts, the
  // size field four bytes earlier. If the type is not found it returns 0, which the loops below
  // treat as absent.
  const auto boxAt = [&](const char* type) {
    const auto at = std::search(avif.begin(), avif.end(), type, type + 4);
    return at == avif.end() ? std::size_t{0} : static_cast<std::size_t>(at - avif.begin()) - 4;
  };
  // Reads a big-endian 32-bit value, the byte order of box sizes and counts.
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{avif[at]} << 24 | std::uint32_t{avif[at + 1]} << 16 | avif[at + 2] << 8 | avif[at + 3];
  };
  std::vector<std::string> types;  // of the properties, numbered from 1
  const std::size_t ipco = boxAt("ipco");
  // Walks the children of ipco, starting just past its 8-byte header and stepping by each child's
  // size while a whole child header still fits inside ipco. A child's type is the four bytes after
  // its size.
  for (std::size_t at = ipco + 8; ipco != 0 && at + 8 <= ipco + u32(ipco); at += u32(at)) {
    types.emplace_back(avif.begin() + at + 4, avif.begin() + at + 8);
  }
  // An association byte holds the property index in its low 7 bits, with the top bit as the
  // essential flag. Index 0, or one beyond the list, gives an empty type.
  const auto typeOf = [&](std::uint8_t association) {
    const std::size_t index = association & 0x7F;
    return index >= 1 && index <= types.size() ? types[index - 1] : std::string();
  };
  const std::size_t ipma = boxAt("ipma");
  EXPECT_NE(ipma, 0u);
  EXPECT_EQ(avif[ipma + 8], 0);  // version 0, one-byte indices
  // In version 0 the entry count sits at offset 12 and the entries start at 16. Each entry is a
  // 2-byte item ID, a 1-byte count and that many 1-byte associations.
  std::size_t at = ipma + 16;
  for (std::uint32_t entry = 0; ipma != 0 && entry < u32(ipma + 12); ++entry) {
    // The entry of item ID 2 is taken as the alpha item's.
    const bool alphaItem = (avif[at] << 8 | avif[at + 1]) == 2;
    const std::size_t count = avif[at + 2];
    std::uint8_t ispe = 0;
    // Records the index of the entry's ispe, without its essential flag.
    for (std::size_t i = 0; i < count; ++i) {
      if (typeOf(avif[at + 3 + i]) == "ispe") ispe = avif[at + 3 + i] & 0x7F;
    }
    // For the alpha item, each pixi association is overwritten with that ispe index. With ispe at
    // 3 and pixi at 5, the list [3, 5] becomes [3, 3], so ispe is named twice and pixi not at all.
    for (std::size_t i = 0; alphaItem && i < count; ++i) {
      if (typeOf(avif[at + 3 + i]) == "pixi") avif[at + 3 + i] = ispe;
    }
    // Skips past the ID, the count and the associations to the next entry.
    at += 3 + count;
  }
  return avif;
}

// Makes an AVIF with alpha and breaks its alpha item's associations so avifdec refuses it. The
// program must still load it through libheif with its colours and alpha. Then, with libheif's
// helper out of reach, the failure must carry avifdec's exit code and message and the libheif
// reason.
TEST_F(OutsideConverters, AnAvifThatAvifdecRefusesSaysWhyAndIsReadThroughLibheif) {
  std::string log;
  ASSERT_TRUE(RunEncoder("avifenc", {In("alpha.png").string(), In("made.avif").string()}, In("made.avif"), log)) << log;
  std::vector<std::uint8_t> avif;
  std::string error;
  ASSERT_TRUE(imagekit::ReadFileBytes(In("made.avif"), avif, error));
  ASSERT_TRUE(imagekit::WriteFileBytes(In("repeated.avif"), WithRepeatedProperty(avif), error));
  // Confirms that avifdec really refuses the rewritten file, so the load below has to take the
  // libheif path.
  ASSERT_FALSE(RunEncoder("avifdec", {In("repeated.avif").string(), In("check.png").string()}, In("check.png"), log));

  CxImage image;
  ASSERT_TRUE(picture::LoadPictureFile(In("repeated.avif"), picture::kFormatAvif, image, false)) << image.GetLastError();
  EXPECT_EQ(image.GetWidth(), 64u);
  // (8, 24) lies in the red half, and x = 56 lies in the half-transparent one.
  EXPECT_TRUE(Near(image.GetPixelColor(8, 24), {255, 0, 0, 255}, 24));
  ASSERT_TRUE(image.AlphaIsValid());
  EXPECT_NEAR(image.GetAlphaRow(24)[56], 128, 2);

  // Without libheif's helper both reasons are given, avifdec's own words first.
  environment_.Set("PATH", "/usr/bin:/bin");
  EXPECT_FALSE(picture::LoadPictureFile(In("repeated.avif"), picture::kFormatAvif, image, false));
  const std::string reason = image.GetLastError();
  EXPECT_NE(reason.find("avifdec failed with exit code 1: "), std::string::npos) << reason;
  EXPECT_NE(reason.find("missing mandatory pixi property"), std::string::npos) << reason;
  EXPECT_NE(reason.find("; libheif: heif not found"), std::string::npos) << reason;
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

// The same twelve bytes, a RIFF header announcing WEBP with nothing after it, go to each converter
// according to the file name. Any error text is accepted, as long as the load fails and leaves no
// work file.
TEST_F(OutsideConverters, DamagedInputGivesNoPictureAndLeavesNoWorkFile) {
  std::string error;
  const std::vector<std::uint8_t> junk = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'};
  for (const char* name : {"junk.webp", "junk.avif", "junk.heic"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(imagekit::WriteFileBytes(In(name), junk, error));
    CxImage image;
    EXPECT_FALSE(picture::LoadPictureFile(In(name), ImageTypeOfFile(In(name)), image, false));
    EXPECT_FALSE(image.GetLastError().empty());
  }
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

// A file cut short is refused in one voice, whatever its helper tool said.
TEST_F(OutsideConverters, ACutFileIsRefusedAsTruncatedOrDamaged) {
  // Each source to encode, and the format name its refusal message must use.
  const struct {
    const char* encoder;
    std::vector<std::string> arguments;
    const char* file;
    const char* format;
  } pictures[] = {
      {"heif-enc", {"-q", "90", "halves.png", "-o", "cut.heic"}, "cut.heic", "HEIF"},
      {"avifenc", {"alpha.png", "cut.avif"}, "cut.avif", "AVIF"},
      {"cwebp", {"-quiet", "-q", "90", "halves.png", "-o", "lossy.webp"}, "lossy.webp", "WebP"},
      {"cwebp", {"-quiet", "-lossless", "halves.png", "-o", "lossless.webp"}, "lossless.webp", "WebP"},
      {"img2webp", {"-lossless", "halves.png", "-d", "100", "green.png", "-o", "anim.webp"}, "anim.webp", "WebP"},
  };
  for (const auto& picture : pictures) {
    std::vector<std::string> arguments;
    for (const std::string& argument : picture.arguments) {
      arguments.push_back(argument.find('.') != std::string::npos ? In(argument).string() : argument);
    }
    std::string log;
    ASSERT_TRUE(RunEncoder(picture.encoder, arguments, In(picture.file), log)) << log;
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(imagekit::ReadFileBytes(In(picture.file), whole, log)) << log;
    // Each cut is taken from the whole file kept in memory, not from the previous cut: a 1000-byte
    // file is written back as its first 300, 600 and 950 bytes.
    for (const std::size_t percent : {30, 60, 95}) {
      SCOPED_TRACE(std::string(picture.file) + " cut to " + std::to_string(percent) + "%");
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * percent / 100));
      ASSERT_TRUE(imagekit::WriteFileBytes(In(picture.file), cut, log)) << log;
      // Both the full and the quick load must refuse every cut with exactly the shared
      // truncated-or-damaged message.
      for (const bool quick : {false, true}) {
        CxImage image;
        EXPECT_FALSE(picture::LoadPictureFile(In(picture.file), ImageTypeOfFile(In(picture.file)), image, quick));
        EXPECT_EQ(image.GetLastError(), imagekit::TruncatedOrDamaged(picture.format)) << quick;
      }
    }
  }
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

// An AVIF with a broken box: avifdec finds its boxes broken ("BMFF parsing failed", "No AV1
// items found"), libheif finds the input invalid, and the file is refused in one voice.
TEST_F(OutsideConverters, AnAvifBothDecodersFindBrokenIsRefusedAsTruncatedOrDamaged) {
  std::string log;
  ASSERT_TRUE(RunEncoder("avifenc", {In("alpha.png").string(), In("made.avif").string()}, In("made.avif"), log)) << log;
  std::vector<std::uint8_t> avif;
  ASSERT_TRUE(imagekit::ReadFileBytes(In("made.avif"), avif, log)) << log;
  // Returns a copy of the made file with the first occurrence of from overwritten by to. The two
  // must have the same length, because only to's bytes are written over the match. A name that is
  // not found fails the test through EXPECT_NE.
  const auto renamed = [&avif](std::string_view from, std::string_view to) {
    std::vector<std::uint8_t> bytes = avif;
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end()) << from;
    if (at != bytes.end()) std::copy(to.begin(), to.end(), at);
    return bytes;
  };
  const std::pair<const char*, std::vector<std::uint8_t>> damaged[] = {
      {"a handler for no pictures", renamed("pict", "pixt")},
      {"its property container renamed", renamed("ipco", "ipcx")},
      {"its item locations renamed", renamed("iloc", "ilox")},
  };
  // Each damaged copy overwrites damaged.avif and is loaded in both full and quick mode.
  for (const auto& [what, bytes] : damaged) {
    ASSERT_TRUE(imagekit::WriteFileBytes(In("damaged.avif"), bytes, log)) << log;
    for (const bool quick : {false, true}) {
      SCOPED_TRACE(std::string(what) + (quick ? ", quick" : ""));
      CxImage image;
      EXPECT_FALSE(picture::LoadPictureFile(In("damaged.avif"), picture::kFormatAvif, image, quick));
      EXPECT_EQ(image.GetLastError(), imagekit::TruncatedOrDamaged("AVIF"));
    }
  }
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

// A broken WebP is refused in one voice, never naming its work copy.
TEST_F(OutsideConverters, ABrokenWebpIsRefusedInOneVoice) {
  // The RIFF size field, 40 little-endian, counts the WEBP tag, the 4-byte VP8 chunk name and the
  // 28 damaged bytes of the still case.
  const std::string riff = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'E', 'B', 'P'};
  const std::string damage(28, '\x5a');
  const std::pair<const char*, std::string> cases[] = {
      {"still.webp", riff + "VP8 " + damage},
      // An extended header announcing an animation of 16 x 16, then no frame.
      {"animated.webp", riff + std::string("VP8X\x0a\0\0\0\x02\0\0\0\x0f\0\0\x0f\0\0", 18) + damage},
  };
  std::string error;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(imagekit::WriteFileBytes(In(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), error));
    CxImage image;
    // Exact equality with the shared message is what keeps the work copy's path out of the error.
    EXPECT_FALSE(picture::LoadPictureFile(In(name), picture::kFormatWebp, image, false));
    EXPECT_EQ(image.GetLastError(), imagekit::TruncatedOrDamaged("WebP"));
  }
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

// The work folder on a full disk: the failure names the user's file and its work copy.
TEST_F(OutsideConverters, AFullWorkFolderIsNamedWithTheCause) {
  std::string log;
  ASSERT_TRUE(RunEncoder("cwebp", {"-quiet", In("halves.png").string(), "-o", In("a.webp").string()}, In("a.webp"), log));
  // Mounts a 64 KiB file system at work; where mounting is not possible, the test is skipped with
  // the reason.
  testsupport::SmallTmpfs tmpfs(In("work"), 64 * 1024);
  if (!tmpfs.mounted()) GTEST_SKIP() << "no small file system for the test: " << tmpfs.reason();
  environment_.Set("XDG_RUNTIME_DIR", tmpfs.path().string());
  // Writing 64 KiB into it fills the file system, so the loader's copy of a.webp cannot be
  // written.
  std::ofstream(tmpfs.path() / "filler") << std::string(64 * 1024, 'x');
  CxImage image;
  EXPECT_FALSE(picture::LoadPictureFile(In("a.webp"), picture::kFormatWebp, image, false));
  const std::string reason = image.GetLastError();
  // rfind with position 0 tests that the error begins with this text: the source file, then the
  // kestrelvan folder inside the full file system.
  EXPECT_EQ(reason.rfind("cannot copy " + In("a.webp").string() + " to " + (tmpfs.path() / "kestrelvan").string(), 0),
            0u)
      << reason;
  // The cause follows the work copy's name.
  EXPECT_NE(reason.find("/wbp.webp: No space left on device"), std::string::npos) << reason;
}

// A private temporary folder that cannot be made or is refused: each converter's failure
// names it and the cause.
TEST_F(OutsideConverters, APrivateFolderThatCannotServeIsNamedWithTheCause) {
  std::string log;
  ASSERT_TRUE(RunEncoder("cwebp", {"-quiet", In("halves.png").string(), "-o", In("a.webp").string()}, In("a.webp"), log));
  ASSERT_TRUE(RunEncoder("avifenc", {In("halves.png").string(), In("a.avif").string()}, In("a.avif"), log));
  ASSERT_TRUE(RunEncoder("heif-enc", {In("halves.png").string(), "-o", In("a.heic").string()}, In("a.heic"), log));
  // blocked holds a plain file named kestrelvan, so no work folder can be made there: Not a
  // directory.
  fs::create_directories(In("blocked"));
  std::ofstream(In("blocked") / "kestrelvan") << "a file";
  // open holds a kestrelvan folder that everyone may use, and that folder must be refused with
  // Permission denied.
  fs::create_directories(In("open") / "kestrelvan");
  fs::permissions(In("open") / "kestrelvan", fs::perms::all);
  // The read-only case is added only when the mount succeeds.
  testsupport::SmallTmpfs readOnly(In("read-only"), 64 * 1024, true);
  struct Case {
    fs::path runtime;
    const char* cause;
  };
  std::vector<Case> cases = {{In("blocked"), "Not a directory"}, {In("open"), "Permission denied"}};
  if (readOnly.mounted()) cases.push_back({readOnly.path(), "Read-only file system"});
  for (const Case& c : cases) {
    environment_.Set("XDG_RUNTIME_DIR", c.runtime.string());
    for (const char* file : {"a.webp", "a.avif", "a.heic"}) {
      SCOPED_TRACE(c.runtime.string() + " " + file);
      CxImage image;
      EXPECT_FALSE(picture::LoadPictureFile(In(file), ImageTypeOfFile(In(file)), image, false));
      EXPECT_EQ(image.GetLastError(),
                "cannot make a work folder in " + (c.runtime / "kestrelvan").string() + ": " + c.cause);
    }
  }
  // The skip comes only after the other cases have run, so they are still checked and the report
  // says why one was left out.
  if (!readOnly.mounted()) GTEST_SKIP() << "no read-only file system for the test: " << readOnly.reason();
}

// libheif aborts on a picture made from an item that is not there; the helper refuses the
// file first and says which item is missing.
TEST_F(OutsideConverters, APictureMadeFromAMissingItemIsRefusedWithItsCause) {
  // A prepared fixture; both quick and full loads must refuse it with the item numbers in the
  // message.
  const fs::path file = fs::path(TAMBLET_IMAGEKIT_FIXTURES) / "heic_iden_missing_source.heic";
  for (const bool quick : {false, true}) {
    CxImage image;
    EXPECT_FALSE(picture::LoadPictureFile(file, picture::kFormatHeif, image, quick));
    EXPECT_NE(image.GetLastError().find("HEIF: picture item 4 is made from item 3, which the file does not hold"),
              std::string::npos)
        << image.GetLastError();
  }
  EXPECT_EQ(WorkFilesLeft(), std::vector<fs::path>());
}

}  // namespace
