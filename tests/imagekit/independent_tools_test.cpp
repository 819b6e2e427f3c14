// Readers checked against files written by independent tools (ImageMagick, netpbm, libtiff's
// tiffcp): each case makes a file from a source picture, and ImageMagick's own decoding of
// that file to raw RGBA is the reference. A case whose tool is missing is skipped.
#include <gtest/gtest.h>

#include "imagekit/file_bytes.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;
using namespace imagekit_test;

enum class Source { kRgb, kRgbAlpha, kGrey, kBlackWhite };

// One parameter row: which picture to make, which tool turns it into the file under test, and how
// the kit's reading is compared.
struct ToolCase {
  const char* name;
  Source source;
  const char* tool;                // a program, or "tiffcp" after ImageMagick made a TIFF
  std::vector<std::string> args;   // {in} and {out} stand for the source and the made file
  const char* outputName;
  ImageFormat format;
  // Largest per-channel difference allowed at any pixel; 0 demands an exact match.
  int tolerance = 0;
  // When false, alpha is ignored and colour is compared at every pixel, even where either side is
  // transparent.
  bool compareAlpha = true;
};

// 45 and 31 are odd, so a 24-bit row is 135 bytes, which formats with 4-byte row alignment must
// pad, and a 1-bit row of 45 bits ends mid-byte.
constexpr std::uint32_t kWidth = 45, kHeight = 31;

CxImage SourcePicture(Source source) {
  switch (source) {
    case Source::kRgb: return MakeRgbPicture(kWidth, kHeight);
    case Source::kRgbAlpha: {
      CxImage image = MakeRgbPicture(kWidth, kHeight);
      AddAlphaRamp(image);
      return image;
    }
    case Source::kGrey: return MakeGreyPicture(kWidth, kHeight);
    case Source::kBlackWhite: {
      CxImage image;
      image.Create(kWidth, kHeight, 1);
      for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) image.SetPixelIndex(x, y, (x * y + x) % 3 == 0);
      return image;
    }
  }
  // Not reached for any listed Source value; it returns an empty image.
  return {};
}

// The source as a file the tool reads: PNM for netpbm, PNG (keeps alpha) for ImageMagick.
std::filesystem::path WriteSource(const ToolCase& c, const std::filesystem::path& folder) {
  CxImage picture = SourcePicture(c.source);
  const std::string tool = c.tool;
  // tiffcp cases start from a TIFF the kit writes itself, with TIFF codec option 1.
  if (tool == "tiffcp") {
    picture.SetCodecOption(1, kFormatTiff);  // uncompressed: tiffcp does the rest
    const auto path = folder / "source.tif";
    EXPECT_TRUE(picture.Save(path, kFormatTiff)) << picture.GetLastError();
    return path;
  }
  // Every tool other than convert and tiffcp is treated as netpbm, which reads PNM.
  const bool netpbm = tool != "convert";
  // Grey gives .pgm, black-and-white .pbm, and any other source .ppm.
  const char* extension = !netpbm ? ".png" : c.source == Source::kGrey ? ".pgm"
                          : c.source == Source::kBlackWhite ? ".pbm" : ".ppm";
  const auto path = folder / (std::string("source") + extension);
  EXPECT_TRUE(picture.Save(path, netpbm ? kFormatPnm : kFormatPng)) << picture.GetLastError();
  return path;
}

// Replaces "{in}" only when it is a whole argument, but "{out}" inside any argument (first
// occurrence), e.g. "BMP3:{out}" becomes "BMP3:" followed by the made path.
std::vector<std::string> Expand(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  std::vector<std::string> expanded;
  for (std::string arg : args) {
    if (arg == "{in}") arg = in;
    const auto at = arg.find("{out}");
    if (at != std::string::npos) arg.replace(at, 5, out);
    expanded.push_back(arg);
  }
  return expanded;
}

class IndependentTools : public ::testing::TestWithParam<ToolCase> {};

TEST_P(IndependentTools, ReaderAgreesWithImageMagick) {
  const ToolCase& c = GetParam();
  const std::filesystem::path convert = FindProgram("convert");
  const std::filesystem::path tool = FindProgram(c.tool);
  if (convert.empty() || tool.empty()) GTEST_SKIP() << c.tool << " is not installed";
  testsupport::ScratchFolder scratch;
  const std::filesystem::path source = WriteSource(c, scratch.path());
  const std::filesystem::path made = scratch.path() / c.outputName;
  std::string output;
  std::vector<std::string> args = Expand(c.args, source.string(), made.string());
  // netpbm writes to standard output; the case marks that with a trailing "-o" {out}.
  std::filesystem::path toFile;
  // For example {"-windows", in, "-o", out} becomes {"-windows", in}, with out kept in toFile for
  // RunProgram.
  if (args.size() >= 2 && args[args.size() - 2] == "-o") {
    toFile = args.back();
    args.resize(args.size() - 2);
  }
  ASSERT_TRUE(RunProgram(tool, args, &output, toFile)) << output;
  // A tool can exit successfully yet write nothing, so the file's existence is checked separately.
  ASSERT_TRUE(std::filesystem::exists(made)) << output;

  const std::filesystem::path reference = scratch.path() / "reference.rgba";
  // ImageMagick keeps a file's orientation (TGA rows stored bottom up) as a note; -auto-orient applies it.
  ASSERT_TRUE(RunProgram(convert, {made.string() + "[0]", "-auto-orient", "-depth", "8", "RGBA:" + reference.string()},
                         &output))
      << output;
  std::vector<std::uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(reference, rgba, error)) << error;

  CxImage read;
  ASSERT_TRUE(read.Load(made, c.format)) << read.GetLastError();
  // The loaded image must report the format it was loaded as.
  EXPECT_EQ(read.GetType(), c.format);
  // Both sides must have the same size, or the indexing below would run past the reference.
  ASSERT_EQ(rgba.size(), std::size_t{read.GetWidth()} * read.GetHeight() * 4);
  int worst = 0;
  for (std::uint32_t y = 0; y < read.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < read.GetWidth(); ++x) {
      // Reference bytes are row-major RGBA, e.g. (2,1) at width 45 starts at (1*45+2)*4 = 188.
      const std::uint8_t* e = &rgba[(std::size_t{y} * read.GetWidth() + x) * 4];
      const RgbQuad a = read.GetPixelColor(x, y);
      int diff = c.compareAlpha ? std::abs(e[3] - a.a) : 0;
      // Colour is compared only where at least one side is visible, so fully transparent pixels
      // may differ in r, g and b without failing.
      if (e[3] != 0 || a.a != 0 || !c.compareAlpha)
        diff = std::max({diff, std::abs(e[0] - a.r), std::abs(e[1] - a.g), std::abs(e[2] - a.b)});
      worst = std::max(worst, diff);
      ASSERT_LE(diff, c.tolerance) << "pixel " << x << "," << y << ": " << int(a.r) << "," << int(a.g) << ","
                                   << int(a.b) << "," << int(a.a) << " vs " << int(e[0]) << "," << int(e[1]) << ","
                                   << int(e[2]) << "," << int(e[3]);
    }
  }
}

// Placeholders that Expand replaces; netpbm cases put kOut after "-o" so the output path is split
// off.
const std::string kIn = "{in}", kOut = "{out}";
// Cases without a tolerance must match ImageMagick exactly. Lossy formats (JPEG, JNG, TIFF-JPEG)
// and the listed rounding cases allow 1 to 3, and the netpbm icon case also drops alpha from the
// comparison.
const std::vector<ToolCase> kToolCases = {
    {"Bmp24", Source::kRgb, "convert", {kIn, "BMP3:{out}"}, "a.bmp", kFormatBmp},
    {"Bmp8Rle", Source::kRgb, "convert", {kIn, "-colors", "60", "-type", "Palette", "-compress", "RLE", "BMP3:{out}"}, "a.bmp", kFormatBmp},
    {"Bmp4", Source::kRgb, "convert", {kIn, "-colors", "12", "-type", "Palette", "BMP3:{out}"}, "a.bmp", kFormatBmp},
    {"Bmp1", Source::kRgb, "convert", {kIn, "-monochrome", "BMP3:{out}"}, "a.bmp", kFormatBmp},
    {"Bmp32Alpha", Source::kRgbAlpha, "convert", {kIn, "BMP:{out}"}, "a.bmp", kFormatBmp},
    // 5- and 6-bit samples: ImageMagick repeats the high bits, the kit rounds; both are within 1.
    {"Bmp16", Source::kRgb, "convert", {kIn, "-define", "bmp:subtype=RGB565", "BMP:{out}"}, "a.bmp", kFormatBmp, 1},
    {"BmpOs2", Source::kRgb, "convert", {kIn, "BMP2:{out}"}, "a.bmp", kFormatBmp},
    {"BmpNetpbm", Source::kRgb, "ppmtobmp", {"-windows", kIn, "-o", kOut}, "a.bmp", kFormatBmp},
    {"Gif", Source::kRgb, "convert", {kIn, "-colors", "64", "{out}"}, "a.gif", kFormatGif},
    {"GifInterlacedTransparent", Source::kRgbAlpha, "convert", {kIn, "-interlace", "GIF", "{out}"}, "a.gif", kFormatGif},
    {"GifNetpbm", Source::kGrey, "pamtogif", {kIn, "-o", kOut}, "a.gif", kFormatGif},
    {"JpegBaseline", Source::kRgb, "convert", {kIn, "-quality", "85", "{out}"}, "a.jpg", kFormatJpeg, 2},
    {"JpegProgressive", Source::kRgb, "convert", {kIn, "-interlace", "JPEG", "{out}"}, "a.jpg", kFormatJpeg, 2},
    {"JpegGrey", Source::kGrey, "convert", {kIn, "-colorspace", "Gray", "{out}"}, "a.jpg", kFormatJpeg, 2},
    {"JpegCmyk", Source::kRgb, "convert", {kIn, "-colorspace", "CMYK", "{out}"}, "a.jpg", kFormatJpeg, 3},
    {"Png24", Source::kRgb, "convert", {kIn, "PNG24:{out}"}, "a.png", kFormatPng},
    {"Png16Alpha", Source::kRgbAlpha, "convert", {kIn, "-depth", "16", "PNG64:{out}"}, "a.png", kFormatPng},
    {"PngPalette", Source::kRgb, "convert", {kIn, "-colors", "30", "PNG8:{out}"}, "a.png", kFormatPng},
    {"PngGreyInterlaced", Source::kGrey, "convert", {kIn, "-interlace", "PNG", "PNG8:{out}"}, "a.png", kFormatPng},
    {"PngGrey16", Source::kGrey, "convert", {kIn, "-depth", "16", "-colorspace", "Gray", "{out}"}, "a.png", kFormatPng},
    {"PngNetpbm", Source::kRgb, "pnmtopng", {kIn, "-o", kOut}, "a.png", kFormatPng},
    {"TiffNone", Source::kRgb, "convert", {kIn, "-compress", "None", "{out}"}, "a.tif", kFormatTiff},
    {"TiffLzw", Source::kRgb, "convert", {kIn, "-compress", "LZW", "{out}"}, "a.tif", kFormatTiff},
    {"TiffZipAlpha", Source::kRgbAlpha, "convert", {kIn, "-compress", "Zip", "{out}"}, "a.tif", kFormatTiff},
    // 16-bit colour map entries: the kit rounds them to 8 bits, ImageMagick cuts them.
    {"TiffPackBitsPalette", Source::kRgb, "convert", {kIn, "-colors", "16", "-type", "Palette", "-compress", "RLE", "{out}"}, "a.tif", kFormatTiff, 1},
    {"TiffJpeg", Source::kRgb, "convert", {kIn, "-compress", "JPEG", "{out}"}, "a.tif", kFormatTiff, 3},
    {"Tiff16", Source::kRgb, "convert", {kIn, "-depth", "16", "{out}"}, "a.tif", kFormatTiff, 1},
    {"TiffPlanar", Source::kRgb, "convert", {kIn, "-interlace", "Plane", "{out}"}, "a.tif", kFormatTiff},
    {"TiffBilevel", Source::kBlackWhite, "convert", {kIn, "-monochrome", "-compress", "Group4", "{out}"}, "a.tif", kFormatTiff},
    {"TiffTiledLzw", Source::kRgb, "tiffcp", {"-t", "-w", "16", "-l", "16", "-c", "lzw", kIn, kOut}, "a.tif", kFormatTiff},
    {"TiffSeparateZip", Source::kRgbAlpha, "tiffcp", {"-p", "separate", "-c", "zip", kIn, kOut}, "a.tif", kFormatTiff},
    {"TiffGreyNetpbm", Source::kGrey, "pnmtotiff", {"-lzw", kIn, "-o", kOut}, "a.tif", kFormatTiff},
    {"Tga", Source::kRgb, "convert", {kIn, "{out}"}, "a.tga", kFormatTga},
    {"TgaRle", Source::kRgb, "convert", {kIn, "-compress", "RLE", "{out}"}, "a.tga", kFormatTga},
    {"TgaAlpha", Source::kRgbAlpha, "convert", {kIn, "{out}"}, "a.tga", kFormatTga},
    {"TgaMapped", Source::kRgb, "convert", {kIn, "-colors", "20", "-type", "Palette", "{out}"}, "a.tga", kFormatTga},
    {"TgaNetpbm", Source::kRgb, "pamtotga", {"-rgb", kIn, "-o", kOut}, "a.tga", kFormatTga},
    {"Pcx24", Source::kRgb, "convert", {kIn, "{out}"}, "a.pcx", kFormatPcx},
    {"PcxPalette", Source::kRgb, "convert", {kIn, "-colors", "40", "-type", "Palette", "{out}"}, "a.pcx", kFormatPcx},
    {"PcxMono", Source::kRgb, "convert", {kIn, "-monochrome", "{out}"}, "a.pcx", kFormatPcx},
    {"PcxNetpbm", Source::kRgb, "ppmtopcx", {kIn, "-o", kOut}, "a.pcx", kFormatPcx},
    {"PnmPlain", Source::kRgb, "convert", {kIn, "-compress", "None", "PPM:{out}"}, "a.ppm", kFormatPnm},
    {"Pgm16", Source::kGrey, "convert", {kIn, "-depth", "16", "PGM:{out}"}, "a.pgm", kFormatPnm, 1},
    {"PbmRaw", Source::kBlackWhite, "convert", {kIn, "PBM:{out}"}, "a.pbm", kFormatPnm},
    {"PbmPlain", Source::kBlackWhite, "convert", {kIn, "-compress", "None", "PBM:{out}"}, "a.pbm", kFormatPnm},
    {"Ras24", Source::kRgb, "convert", {kIn, "SUN:{out}"}, "a.ras", kFormatRas},
    {"RasMapped", Source::kRgb, "convert", {kIn, "-colors", "10", "-type", "Palette", "SUN:{out}"}, "a.ras", kFormatRas},
    {"RasNetpbmRle", Source::kRgb, "pnmtorast", {"-rle", kIn, "-o", kOut}, "a.ras", kFormatRas},
    {"Wbmp", Source::kBlackWhite, "convert", {kIn, "WBMP:{out}"}, "a.wbmp", kFormatWbmp},
    {"WbmpNetpbm", Source::kBlackWhite, "pbmtowbmp", {kIn, "-o", kOut}, "a.wbmp", kFormatWbmp},
    {"Jp2", Source::kRgb, "convert", {kIn, "JP2:{out}"}, "a.jp2", kFormatJp2},
    {"J2k", Source::kRgb, "convert", {kIn, "J2K:{out}"}, "a.j2k", kFormatJpc},
    {"Pgx", Source::kGrey, "convert", {kIn, "PGX:{out}"}, "a.pgx", kFormatPgx},
    {"Mng", Source::kRgbAlpha, "convert", {kIn, "MNG:{out}"}, "a.mng", kFormatMng},
    {"Jng", Source::kRgb, "convert", {kIn, "-quality", "90", "JNG:{out}"}, "a.jng", kFormatMng, 3},
    {"IcoPng", Source::kRgbAlpha, "convert", {kIn, "-resize", "256x256!", "ICO:{out}"}, "a.ico", kFormatIco, 1},
    {"IcoBmp", Source::kRgbAlpha, "convert", {kIn, "ICO:{out}"}, "a.ico", kFormatIco},
    // netpbm writes a 32-bit icon whose alpha is all 0; like Windows, the kit then takes the
    // AND mask (opaque), where ImageMagick shows the picture fully transparent.
    {"IcoNetpbm", Source::kRgb, "pamtowinicon", {kIn, "-o", kOut}, "a.ico", kFormatIco, 0, false},
};

// Each test is named by its case name, e.g.
// IndependentTools.ReaderAgreesWithImageMagick/Files.TgaRle.
INSTANTIATE_TEST_SUITE_P(Files, IndependentTools, ::testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
