// GIF frames as a viewer shows them: offsets, transparent pixels, the disposal methods, local
// colour tables and delays; checked by hand-made files and against ImageMagick's -coalesce.
#include <gtest/gtest.h>

#include "imagekit/byte_writer.h"
#include "imagekit/file_bytes.h"
#include "imagekit/format_registry.h"
#include "imagekit/formats/gif/gif_lzw.h"
#include "tests/imagekit/test_pictures.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace imagekit;
using namespace imagekit_test;

// The four opaque colours that make up the global table, plus kClear, which every fully
// transparent pixel is turned into before comparing.
constexpr RgbQuad kGrey{200, 200, 200, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr RgbQuad kClear{0, 0, 0, 0};
const std::vector<RgbQuad> kGlobal = {kGrey, kRed, kGreen, kBlue};
// Each enumerator is that colour's position in kGlobal, so a frame index picks the colour of the
// same name; index 0 (grey) is also the background index that MakeGif writes.
enum : std::uint8_t { kGreyIndex, kRedIndex, kGreenIndex, kBlueIndex };

// One GIF image block with its graphic control extension. indices are row-major, width*height of
// them, each 0..3. transparent is -1 for none. disposal goes into bits 2 and up of the packed
// byte. local must hold exactly 2 or 4 colours, since only those two table sizes are encoded.
struct FrameSpec {
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  int transparent = -1;
  int disposal = 0;
  std::uint16_t delay = 0;
  std::vector<RgbQuad> local;  // 2 or 4 colours; empty for the global table
};

// Fills the whole rectangle with one index, e.g. Solid(1, 1, 2, 1, i) gives two pixels at (1,1)
// and (2,1).
FrameSpec Solid(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height, std::uint8_t index) {
  FrameSpec frame;
  frame.left = left, frame.top = top, frame.width = width, frame.height = height;
  frame.indices.assign(std::size_t{width} * height, index);
  return frame;
}

// Writes only r, g and b for each entry, because GIF tables carry no alpha.
void WriteTable(ByteWriter& writer, const std::vector<RgbQuad>& colours) {
  for (const RgbQuad& c : colours) writer.U8(c.r), writer.U8(c.g), writer.U8(c.b);
}

// A GIF89a with the four-colour global table (background index 0) and the frames given.
std::vector<std::uint8_t> MakeGif(std::uint16_t width, std::uint16_t height, const std::vector<FrameSpec>& frames) {
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  ByteWriter writer(out);
  // Packed byte: 0x80 marks a global table, 0x10 sets colour-resolution bits, and size field 1
  // means 2^(1+1) = 4 entries, matching kGlobal. It is followed by the background index (grey) and
  // an aspect byte of 0.
  writer.U16Le(width), writer.U16Le(height), writer.U8(0x80 | 0x10 | 1), writer.U8(kGreyIndex), writer.U8(0);
  WriteTable(writer, kGlobal);
  for (const FrameSpec& frame : frames) {
    // Graphic control extension: introducer 0x21, label 0xF9, then a 4-byte block.
    writer.U8(0x21), writer.U8(0xF9), writer.U8(4);
    // For example, disposal 2 with a transparent index gives 2<<2 | 1 = 0x09; disposal 3 without
    // one gives 0x0C.
    writer.U8(static_cast<unsigned>(frame.disposal) << 2 | (frame.transparent >= 0 ? 1 : 0));
    // With no transparent index the byte is written as 0, and the cleared flag bit tells a reader
    // to ignore it. The final 0 ends the extension.
    writer.U16Le(frame.delay), writer.U8(static_cast<unsigned>(std::max(frame.transparent, 0))), writer.U8(0);
    writer.U8(0x2C);
    writer.U16Le(frame.left), writer.U16Le(frame.top), writer.U16Le(frame.width), writer.U16Le(frame.height);
    // Local table flag 0x80 with size field 0 for 2 entries or 1 for 4; 0 when the frame uses the
    // global table.
    writer.U8(frame.local.empty() ? 0 : 0x80 | (frame.local.size() == 2 ? 0 : 1));
    WriteTable(writer, frame.local);
    WriteGifImageData(frame.indices, 2, GifCoding::kLzw, out);
  }
  writer.U8(0x3B);
  return out;
}

// A pixel's colour, with every fully transparent pixel the same.
RgbQuad Shown(const CxImage& image, std::uint32_t x, std::uint32_t y) {
  // A and B below are compared through this: two pixels with alpha 0 compare equal whatever their
  // r, g and b.
  const RgbQuad colour = image.GetPixelColor(x, y);
  return colour.a == 0 ? kClear : colour;
}

// Frame selection must be set before Decode. EXPECT rather than ASSERT because gtest's ASSERT
// macros only work in void functions; a failed decode is reported and the image is still returned.
CxImage ReadFrame(const std::vector<std::uint8_t>& bytes, int frame) {
  CxImage read;
  read.SetFrame(frame);
  EXPECT_TRUE(read.Decode(bytes, kFormatGif)) << read.GetLastError();
  return read;
}

TEST(GifFrames, LaterFramesAreDrawnAtTheirOffsetsOverEarlierOnes) {
  const auto bytes = MakeGif(4, 3, {Solid(0, 0, 4, 3, kRedIndex), Solid(1, 1, 2, 1, kGreenIndex),
                                    Solid(3, 2, 1, 1, kBlueIndex)});
  // Frames are decoded separately, each one being the screen after that frame is drawn over those
  // before it.
  const CxImage second = ReadFrame(bytes, 1), third = ReadFrame(bytes, 2);
  EXPECT_EQ(second.GetNumFrames(), 3);
  // One colour table throughout: the frames stay paletted with that table.
  ASSERT_LE(second.GetBpp(), 8u);
  // Compares only the first four palette entries, the ones the file defines.
  EXPECT_TRUE(std::equal(kGlobal.begin(), kGlobal.end(), second.GetPalette().begin()));
  EXPECT_EQ(second.GetPixelColor(0, 0), kRed);
  EXPECT_EQ(second.GetPixelColor(1, 1), kGreen);
  EXPECT_EQ(second.GetPixelColor(2, 1), kGreen);
  EXPECT_EQ(second.GetPixelColor(3, 2), kRed);
  EXPECT_EQ(third.GetPixelColor(1, 1), kGreen);
  EXPECT_EQ(third.GetPixelColor(3, 2), kBlue);
}

TEST(GifFrames, FramesAwayFromTheCornerLeaveTheRestOfTheScreenClear) {
  FrameSpec dot = Solid(1, 1, 1, 1, kGreenIndex);
  dot.disposal = 2;
  // The 7x6 screen is larger than any frame, so pixels no frame covers must show the grey
  // background. The dot uses disposal 2, so by the third frame (1,1) is grey again, while the red
  // block (disposal 0) stays.
  const auto bytes = MakeGif(7, 6, {Solid(4, 3, 2, 2, kRedIndex), dot, Solid(0, 5, 1, 1, kBlueIndex)});
  const CxImage second = ReadFrame(bytes, 1), third = ReadFrame(bytes, 2);
  ASSERT_EQ(second.GetWidth(), 7u);
  ASSERT_EQ(second.GetHeight(), 6u);
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 7; ++x) {
      const bool red = x >= 4 && x < 6 && y >= 3 && y < 5, green = x == 1 && y == 1, blue = x == 0 && y == 5;
      EXPECT_EQ(second.GetPixelColor(x, y), red ? kRed : green ? kGreen : kGrey) << x << "," << y;
      EXPECT_EQ(third.GetPixelColor(x, y), red ? kRed : blue ? kBlue : kGrey) << x << "," << y;
    }
  }
}

struct DisposalCase {
  const char* name;
  // 0 or 1 keeps the green, 2 clears to background, 3 restores what was under it.
  int disposal;           // of the green middle frame
  bool lastTransparent;   // the last frame declares a transparent index
  RgbQuad underGreen;     // what the last frame shows where the green frame was
};

// gtest calls this to print a parameter, so failures show the case name rather than raw bytes.
void PrintTo(const DisposalCase& c, std::ostream* os) { *os << c.name; }

class GifDisposal : public ::testing::TestWithParam<DisposalCase> {};

TEST_P(GifDisposal, TheAreaOfAFrameIsLeftClearedOrRestored) {
  const DisposalCase& c = GetParam();
  FrameSpec green = Solid(1, 1, 2, 2, kGreenIndex), blue = Solid(0, 0, 1, 1, kBlueIndex);
  green.disposal = c.disposal;
  // The blue frame has no grey pixels, so this only sets the transparency flag; the only change is
  // what a disposal-2 area turns into (kClear instead of grey).
  if (c.lastTransparent) blue.transparent = kGreyIndex;
  const CxImage last = ReadFrame(MakeGif(4, 3, {Solid(0, 0, 4, 3, kRedIndex), green, blue}), 2);
  // (1,1) and (2,2) are two corners of the 2x2 green area, which the 1x1 blue frame at (0,0) does
  // not cover, so only disposal decides what they show.
  EXPECT_EQ(Shown(last, 1, 1), c.underGreen);
  EXPECT_EQ(Shown(last, 2, 2), c.underGreen);
  EXPECT_EQ(last.GetPixelColor(0, 0), kBlue);
  EXPECT_EQ(last.GetPixelColor(3, 0), kRed);
}

INSTANTIATE_TEST_SUITE_P(Methods, GifDisposal,
                         ::testing::Values(DisposalCase{"Unspecified", 0, false, kGreen},
                                           DisposalCase{"Keep", 1, false, kGreen},
                                           DisposalCase{"BackgroundColour", 2, false, kGrey},
                                           DisposalCase{"BackgroundTransparent", 2, true, kClear},
                                           DisposalCase{"Previous", 3, false, kRed},
                                           DisposalCase{"PreviousWithTransparency", 3, true, kRed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifFrames, TransparentPixelsShowTheFrameBelow) {
  FrameSpec holes = Solid(0, 0, 4, 1, kGreenIndex);
  // Blue is the transparent index, so odd x shows the red frame below and even x shows green.
  holes.indices = {kGreenIndex, kBlueIndex, kGreenIndex, kBlueIndex};
  holes.transparent = kBlueIndex;
  const CxImage read = ReadFrame(MakeGif(4, 1, {Solid(0, 0, 4, 1, kRedIndex), holes}), 1);
  for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(read.GetPixelColor(x, 0), x % 2 ? kRed : kGreen) << x;
}

TEST(GifFrames, AnOpaqueColourOfAnEarlierFrameStaysOpaqueWhenALaterFrameMakesItsIndexTransparent) {
  FrameSpec dot = Solid(0, 0, 1, 1, kGreenIndex);
  dot.transparent = kBlueIndex;
  // The second frame covers only x=0. Making blue transparent there must not turn the first
  // frame's blue at x=1 and x=2 transparent.
  const CxImage read = ReadFrame(MakeGif(3, 1, {Solid(0, 0, 3, 1, kBlueIndex), dot}), 1);
  EXPECT_EQ(read.GetPixelColor(0, 0), kGreen);
  EXPECT_EQ(read.GetPixelColor(1, 0), kBlue);
  EXPECT_EQ(read.GetPixelColor(2, 0), kBlue);
}

TEST(GifFrames, FramesWithTheirOwnColourTablesAreMixedInColour) {
  const RgbQuad yellow{255, 255, 0, 255}, cyan{0, 255, 255, 255};
  // Index 1 here selects the second local colour (cyan), not the global red, in column x=1 on both
  // rows.
  FrameSpec local = Solid(1, 0, 1, 2, 1);
  local.local = {yellow, cyan};
  const auto bytes = MakeGif(3, 2, {Solid(0, 0, 3, 2, kRedIndex), local});
  const CxImage read = ReadFrame(bytes, 1);
  // Two tables cannot be held in one palette, so the composite must be 24-bit. Frame 0 alone stays
  // at 4 bits, enough for the four-entry table.
  EXPECT_EQ(read.GetBpp(), 24u);
  EXPECT_EQ(read.GetPixelColor(0, 1), kRed);
  EXPECT_EQ(read.GetPixelColor(1, 1), cyan);
  EXPECT_EQ(read.GetPixelColor(2, 0), kRed);
  EXPECT_EQ(ReadFrame(bytes, 0).GetBpp(), 4u);  // the first frame alone stays paletted
}

TEST(GifFrames, DelaysAreReadPerFrame) {
  std::vector<FrameSpec> frames = {Solid(0, 0, 2, 2, kRedIndex), Solid(0, 0, 1, 1, kGreenIndex),
                                   Solid(1, 1, 1, 1, kBlueIndex)};
  // Frame 2 keeps the FrameSpec default of 0.
  frames[0].delay = 10, frames[1].delay = 250;
  const auto bytes = MakeGif(2, 2, frames);
  EXPECT_EQ(ReadFrame(bytes, 0).GetFrameDelay(), 10);
  EXPECT_EQ(ReadFrame(bytes, 1).GetFrameDelay(), 250);
  EXPECT_EQ(ReadFrame(bytes, 2).GetFrameDelay(), 0);
}

TEST(GifFrames, WrittenAnimationReadsBackFrameByFrameWithDelaysAndTransparency) {
  std::vector<CxImage> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(MakePalettePicture(9, 5, 4));
    frames.back().SetTransIndex(1);  // one palette and one transparent index for all frames
    // Delays of 5, 25 and 45, so each frame's delay is distinct.
    frames.back().SetFrameDelay(static_cast<std::uint16_t>(20 * i + 5));
    // Index 7 at (i, 0) makes each frame differ in a different place.
    frames.back().SetPixelIndex(static_cast<std::uint32_t>(i), 0, 7);
  }
  frames[2].SetPixelIndex(5, 2, 1);  // transparent where the frames before are opaque
  const CxImage* pointers[] = {&frames[0], &frames[1], &frames[2]};
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeFrames(pointers, kFormatGif, bytes, error)) << error;
  for (int i = 0; i < 3; ++i) {
    const CxImage read = ReadFrame(bytes, i);
    // Each read-back composite must equal the frame as written, including the transparent pixel
    // added to frame 2.
    EXPECT_TRUE(SamePixels(frames[static_cast<std::size_t>(i)], read)) << "frame " << i;
    EXPECT_EQ(read.GetFrameDelay(), frames[static_cast<std::size_t>(i)].GetFrameDelay());
  }
}

// An animation with every disposal method, offsets, a local table and transparency, compared
// frame by frame with ImageMagick's composition of it.
TEST(GifFrames, FramesAgreeWithImageMagickCoalesce) {
  const std::filesystem::path convert = FindProgram("convert");
  // Skips rather than fails when ImageMagick is missing.
  if (convert.empty()) GTEST_SKIP() << "convert is not installed";
  std::vector<FrameSpec> frames = {Solid(0, 0, 6, 5, kRedIndex), Solid(1, 1, 3, 2, kGreenIndex),
                                   Solid(2, 0, 3, 4, kBlueIndex), Solid(0, 3, 2, 2, 1), Solid(4, 4, 2, 1, kGreyIndex)};
  frames[0].transparent = kBlueIndex;
  // Pixel 7 of the 6-wide first frame is (1,1); it is transparent there until frame 1 covers it
  // with green.
  frames[0].indices[7] = kBlueIndex;
  frames[1].disposal = 2;
  frames[2].disposal = 3;
  // Pixel 4 of the 3-wide frame at (2,0) is column 1, row 1, i.e. screen (3,1). As the transparent
  // index it shows what lies below, and disposal 3 then restores the area.
  frames[2].indices[4] = kGreenIndex, frames[2].transparent = kGreenIndex;
  frames[3].local = {RgbQuad{9, 99, 199, 255}, RgbQuad{250, 128, 10, 255}};
  frames[3].disposal = 1;
  const auto bytes = MakeGif(6, 5, frames);
  testsupport::ScratchFolder scratch;
  std::string error;
  ASSERT_TRUE(WriteFileBytes(scratch.path() / "anim.gif", bytes, error)) << error;
  // With several frames and %d in the output name, convert writes one raw file per frame, numbered
  // from 0.
  const auto pattern = (scratch.path() / "frame-%d.rgba").string();
  ASSERT_TRUE(RunProgram(convert, {(scratch.path() / "anim.gif").string(), "-coalesce", "-depth", "8", "RGBA:" + pattern},
                         &error))
      << error;
  for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(ReadFileBytes(scratch.path() / ("frame-" + std::to_string(i) + ".rgba"), rgba, error)) << error;
    const CxImage read = ReadFrame(bytes, i);
    // Raw RGBA is 4 bytes per pixel, so the sizes must match before indexing.
    ASSERT_EQ(rgba.size(), std::size_t{read.GetWidth()} * read.GetHeight() * 4);
    for (std::uint32_t y = 0; y < read.GetHeight(); ++y) {
      for (std::uint32_t x = 0; x < read.GetWidth(); ++x) {
        const std::uint8_t* e = &rgba[(std::size_t{y} * read.GetWidth() + x) * 4];
        // Maps ImageMagick's transparent pixels to kClear, as Shown does for the kit's.
        const RgbQuad expected = e[3] == 0 ? kClear : RgbQuad{e[0], e[1], e[2], e[3]};
        EXPECT_EQ(Shown(read, x, y), expected) << "frame " << i << " pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
