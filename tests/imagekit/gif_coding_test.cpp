// The three GIF code streams (LZW, uncompressed, runs): read back by the kit and by
// independent decoders (ImageMagick, netpbm's giftopnm) with the same pixels.
#include <gtest/gtest.h>

#include "imagekit/file_bytes.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;
using namespace imagekit_test;

// How MakeGifPicture fills the indices.
enum class Pattern { kRuns, kNoise, kUniform };

struct CodingCase {
  const char* name;
  Pattern pattern;
  unsigned bpp;
  std::uint32_t width, height;
};

// gtest calls PrintTo for a parameter in failure messages, so only the case name is printed.
void PrintTo(const CodingCase& c, std::ostream* os) { *os << c.name; }

// Runs of every length from 1 up to a few hundred, noise, or one index throughout.
CxImage MakeGifPicture(const CodingCase& c) {
  CxImage image = MakePalettePicture(c.width, c.height, c.bpp);
  // The palette has 2^bpp entries, and every index is taken modulo that count.
  const unsigned entries = 1u << c.bpp;
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < c.height; ++y) {
    for (std::uint32_t x = 0; x < c.width; ++x) {
      // A linear congruential step taken for every pixel whatever the pattern, so noise repeats
      // from seed 12345.
      seed = seed * 1103515245u + 12345u;
      // Uniform keeps index 1 throughout.
      unsigned index = 1;
      // In row y the index changes every 1 + y % 41 pixels and is offset by y. Row 3, for example,
      // holds (x/4 + 3) % entries.
      if (c.pattern == Pattern::kRuns) index = (x / (1 + y % 41) + y) % entries;
      // The noise index comes from the seed's upper bits.
      if (c.pattern == Pattern::kNoise) index = (seed >> 16) % entries;
      image.SetPixelIndex(x, y, static_cast<std::uint8_t>(index));
    }
  }
  return image;
}

std::vector<std::uint8_t> EncodedWith(CxImage picture, std::uint32_t option) {
  // The option is set for the GIF format before writing; the tests use 0, 1 and 2, and
  // LongRunsTakeFewCodes reports 2 as runs and 1 as uncompressed.
  picture.SetCodecOption(option, kFormatGif);
  return Encoded(picture, kFormatGif);
}

const std::vector<CodingCase> kCodingCases = {
    {"Runs8", Pattern::kRuns, 8, 301, 83},   {"Runs4", Pattern::kRuns, 4, 97, 45},
    {"Runs1", Pattern::kRuns, 1, 203, 31},   {"Noise8", Pattern::kNoise, 8, 64, 50},
    {"Noise1", Pattern::kNoise, 1, 33, 17},  {"Uniform8", Pattern::kUniform, 8, 640, 480},
    {"Uniform1", Pattern::kUniform, 1, 70, 9}, {"OnePixel", Pattern::kUniform, 8, 1, 1},
};

class GifCodingRoundTrip : public ::testing::TestWithParam<CodingCase> {};

// Each option's output must read back with the same bit depth, palette and pixels.
TEST_P(GifCodingRoundTrip, EveryOptionReadsBackWithTheSameIndices) {
  const CxImage picture = MakeGifPicture(GetParam());
  for (std::uint32_t option : {0u, 1u, 2u}) {
    const CxImage read = Decoded(EncodedWith(picture, option), kFormatGif);
    ASSERT_EQ(read.GetBpp(), picture.GetBpp()) << option;
    EXPECT_EQ(read.GetPalette(), picture.GetPalette()) << option;
    EXPECT_TRUE(SamePixels(picture, read)) << "option " << option;
  }
}

// Reads a GIF with a tool into raw RGB bytes: ImageMagick directly, giftopnm through a PPM.
std::vector<std::uint8_t> DecodedByTool(const std::string& tool, const std::filesystem::path& gif,
                                        const std::filesystem::path& folder) {
  std::string output;
  std::vector<std::uint8_t> rgb;
  if (tool == "convert") {
    const auto raw = folder / "reference.rgb";
    // "-depth 8" with the "RGB:" prefix makes ImageMagick write headerless 8-bit RGB, laid out
    // like the rows GetRgbRow gives.
    EXPECT_TRUE(RunProgram(FindProgram(tool), {gif.string(), "-depth", "8", "RGB:" + raw.string()}, &output)) << output;
    EXPECT_TRUE(ReadFileBytes(raw, rgb, output)) << output;
    return rgb;
  }
  const auto pnm = folder / "reference.pnm";
  // giftopnm's output is written to pnm, which the kit's own PNM reader reads back and flattens
  // row by row.
  EXPECT_TRUE(RunProgram(FindProgram(tool), {gif.string()}, &output, pnm)) << output;
  CxImage read;
  EXPECT_TRUE(read.Load(pnm, kFormatPnm)) << read.GetLastError();
  // Widening to size_t before multiplying keeps width * height * 3 from overflowing 32 bits.
  rgb.resize(std::size_t{read.GetWidth()} * read.GetHeight() * 3);
  for (std::uint32_t y = 0; y < read.GetHeight(); ++y) read.GetRgbRow(y, rgb.data() + std::size_t{y} * read.GetWidth() * 3);
  return rgb;
}

TEST_P(GifCodingRoundTrip, IndependentDecodersReadEveryOption) {
  const CxImage picture = MakeGifPicture(GetParam());
  std::vector<std::uint8_t> expected(std::size_t{picture.GetWidth()} * picture.GetHeight() * 3);
  for (std::uint32_t y = 0; y < picture.GetHeight(); ++y)
    picture.GetRgbRow(y, expected.data() + std::size_t{y} * picture.GetWidth() * 3);
  testsupport::ScratchFolder scratch;
  for (const std::string tool : {"convert", "giftopnm"}) {
    // A missing tool skips only that tool, with a note, and the test goes on.
    if (FindProgram(tool).empty()) {
      std::cout << tool << " is not installed\n";
      continue;
    }
    for (std::uint32_t option : {0u, 1u, 2u}) {
      const auto gif = scratch.path() / "made.gif";
      std::string error;
      ASSERT_TRUE(WriteFileBytes(gif, EncodedWith(picture, option), error)) << error;
      const std::vector<std::uint8_t> rgb = DecodedByTool(tool, gif, scratch.path());
      ASSERT_EQ(rgb.size(), expected.size()) << tool << " option " << option;
      // The sizes are equal by the assert above, so mismatch can read expected in step, and it
      // gives the first byte that differs.
      const auto mismatch = std::mismatch(rgb.begin(), rgb.end(), expected.begin());
      EXPECT_TRUE(mismatch.first == rgb.end())
          << tool << " option " << option << ": first difference at byte " << (mismatch.first - rgb.begin());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, GifCodingRoundTrip, ::testing::ValuesIn(kCodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifRunCoding, LongRunsTakeFewCodes) {
  // 640 x 480 of one index: the run coding must come out more than 30 times smaller than option 1.
  const CxImage uniform = MakeGifPicture({"", Pattern::kUniform, 8, 640, 480});
  const std::size_t runs = EncodedWith(uniform, 2).size(), single = EncodedWith(uniform, 1).size();
  EXPECT_LT(runs * 30, single) << runs << " bytes with runs, " << single << " uncompressed";
  // Noise has no runs: the run coding is no larger than one code per pixel.
  const CxImage noise = MakeGifPicture({"", Pattern::kNoise, 8, 64, 50});
  // Noise has no runs, so this checks that run coding costs no more than uncompressed output.
  EXPECT_LE(EncodedWith(noise, 2).size(), EncodedWith(noise, 1).size());
}

}  // namespace
