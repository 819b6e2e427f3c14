// The PSD reader: colour modes and depths, raw and PackBits data, header corrections,
// result codes, layers, and damaged input.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "picture/image_type.h"
#include "picture/load_picture.h"
#include "picture/load_psd_image.h"
#include "picture/psd/psd_reader.h"
#include "tests/picture/psd_test_file.h"
#include "tests/support/scratch_folder.h"

namespace {

using picture::PsdReader;
using picture_test::AppendBe16;
using picture_test::AppendBe32;
using picture_test::PsdTestFile;
using Bytes = std::vector<std::uint8_t>;

// Fills in only the header fields of a test file. Colour data, planes and the layer section keep
// their defaults until a caller sets them before Bytes() or Write(). A compression of 0 is
// labelled raw in these tests and 1 PackBits.
PsdTestFile Psd(std::uint16_t channels, std::uint32_t width, std::uint32_t height, std::uint16_t depth,
                std::uint16_t mode, std::uint16_t compression = 0) {
  PsdTestFile file;
  file.channels = channels;
  file.width = width;
  file.height = height;
  file.depth = depth;
  file.colourMode = mode;
  file.compression = compression;
  return file;
}

// Copies GetDataSize() bytes starting at GetData(). Every expectation compares that with three
// bytes per pixel, so each converted mode comes out as 8-bit RGB whatever its stored depth or
// channel count.
Bytes Rgb(const PsdReader& reader) { return Bytes(reader.GetData(), reader.GetData() + reader.GetDataSize()); }

// One conversion case. planes holds the stored samples channel by channel, each channel a whole
// picture, so a 3x2 RGB case is six red bytes, then six green, then six blue.
struct ModeCase {
  const char* name;
  std::uint16_t mode, depth, channels;
  std::uint32_t width, height;
  Bytes planes;
  Bytes colourData;
  Bytes expected;  // RGB of every pixel, rows top first
};

std::vector<ModeCase> ModeCases() {
  // The palette is read in thirds: reds at 0..255, greens at 256..511 and blues at 512..767. Index
  // 5 therefore maps to (10, 20, 30), while index 0 stays black.
  Bytes palette(768, 0);
  palette[5] = 10;            // red of index 5
  palette[256 + 5] = 20;      // green
  palette[512 + 5] = 30;      // blue
  // Bitmap bits are read most significant first, and a set bit is black. 0xA0 is 10100000, so
  // pixels 0 and 2 of 16 are black, and 0x01 makes the last one black. In the padded case each
  // 3-pixel row still takes a whole byte. In the RGB case pixel (0,1) takes the fourth byte of
  // each plane, giving (1,4,7). The CMYK value 200 scaled by K 128 gives 200*128/255, about 100.
  // Sixteen-bit samples keep only their high byte, and an alpha channel is dropped.
  return {
      {"bitmap 16 wide", 0, 1, 1, 16, 1, {0xA0, 0x01}, {},
       {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0}},
      {"bitmap rows padded to bytes", 0, 1, 1, 3, 2, {0x80, 0x40}, {}, {0, 0, 0, 255, 255, 255, 255, 255, 255,
                                                                      255, 255, 255, 0, 0, 0, 255, 255, 255}},
      {"grayscale", 1, 8, 1, 2, 1, {7, 200}, {}, {7, 7, 7, 200, 200, 200}},
      {"grayscale 16-bit high bytes", 1, 16, 1, 1, 1, {0x12, 0xAB}, {}, {0x12, 0x12, 0x12}},
      {"indexed from the colour data thirds", 2, 8, 1, 2, 1, {5, 0}, palette, {10, 20, 30, 0, 0, 0}},
      {"RGB with top-left red", 3, 8, 3, 3, 2, {255, 0, 0, 1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0, 7, 8, 9}, {},
       {255, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 7, 2, 5, 8, 3, 6, 9}},
      {"RGB 16-bit high bytes", 3, 16, 3, 1, 1, {0x12, 0xAB, 0x34, 0xCD, 0x56, 0xEF}, {}, {0x12, 0x34, 0x56}},
      {"RGB with an alpha channel", 3, 8, 4, 1, 1, {1, 2, 3, 4}, {}, {1, 2, 3}},
      {"CMYK stored 255 is white, K 0 black", 4, 8, 4, 2, 1, {255, 255, 255, 255, 255, 255, 255, 0}, {},
       {255, 255, 255, 0, 0, 0}},
      {"CMYK scaled by K", 4, 8, 4, 1, 1, {200, 100, 50, 128}, {}, {100, 50, 25}},
      {"multichannel as RGB", 7, 8, 3, 1, 1, {9, 8, 7}, {}, {9, 8, 7}},
      {"duotone as grayscale", 8, 8, 1, 1, 1, {77}, {}, {77, 77, 77}},
      {"Lab white, grey and black", 9, 8, 3, 3, 1, {255, 128, 0, 128, 128, 128, 128, 128, 128}, {},
       {255, 255, 255, 119, 119, 119, 0, 0, 0}},
      // The RGB colours #0A00B2 and #00A000 in Lab (D50).
      {"Lab blue and green", 9, 8, 3, 2, 1, {49, 146, 180, 72, 43, 185}, {}, {9, 1, 178, 0, 160, 1}},
      {"Lab 16-bit blue and red at full precision", 9, 16, 3, 2, 1,
       {0x30, 0xD9, 0x8A, 0xFC, 0xB4, 0x4D, 0xD0, 0xD0, 0x2A, 0xF2, 0xC5, 0xE3}, {}, {10, 0, 178, 255, 0, 0}},
      // Big-endian floats in linear light: 0, 0.5, 0.214, 1, 2 and -1.
      {"grayscale 32-bit float in linear light", 1, 32, 1, 6, 1,
       {0, 0, 0, 0, 0x3F, 0, 0, 0, 0x3E, 0x5B, 0x22, 0xD1, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xBF, 0x80, 0, 0}, {},
       {0, 0, 0, 188, 188, 188, 127, 127, 127, 255, 255, 255, 255, 255, 255, 0, 0, 0}},
      {"RGB 32-bit float in linear light", 3, 32, 3, 1, 1,
       {0x3F, 0x80, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0}, {}, {255, 188, 0}},
  };
}

// Every case runs under both compression values and must give the same RGB. The stored pixels are
// checked, not just the result code.
TEST(PsdReader, ConvertsEveryColourModeFromRawAndPackBitsData) {
  for (const ModeCase& c : ModeCases()) {
    for (std::uint16_t compression : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (compression == 0 ? " raw" : " PackBits"));
      PsdTestFile file = Psd(c.channels, c.width, c.height, c.depth, c.mode, compression);
      file.colourData = c.colourData;
      file.planes = c.planes;
      const Bytes bytes = file.Bytes();
      PsdReader reader(bytes);
      EXPECT_EQ(reader.GetOpenResult(), 0);
      ASSERT_TRUE(reader.IsConverted());
      // Each case supplies every plane byte, so the reader must report its pixels as whole.
      EXPECT_TRUE(reader.PixelsWhole());
      EXPECT_EQ(reader.GetWidth(), c.width);
      EXPECT_EQ(reader.GetHeight(), c.height);
      EXPECT_EQ(Rgb(reader), c.expected);
    }
  }
}

// result is the expected GetOpenResult(). modeRead is the colour mode the reader reports once it
// has corrected the header; it is checked only when the open succeeds.
struct HeaderCase {
  const char* name;
  std::uint16_t mode, depth, channels;
  std::uint32_t width, height;
  int result;
  std::uint16_t modeRead;
};

TEST(PsdReader, CorrectsOrRefusesHeaders) {
  // The reader corrects some header fields and refuses others. Each side is accepted up to 29999
  // and refused at 30000. The last case keeps both sides legal, yet their product is still refused
  // with the same -4 code.
  const HeaderCase cases[] = {
      {"colour mode 5 is read as RGB", 5, 8, 3, 1, 1, 0, 3},
      {"0 channels in grayscale become 1", 1, 8, 0, 1, 1, 0, 1},
      {"depth 24 is read as 8", 3, 24, 3, 1, 1, 0, 3},
      {"width 29999 is accepted", 1, 8, 1, 29999, 1, 0, 1},
      {"width 30000 is refused", 1, 8, 1, 30000, 1, -4, 1},
      {"height 30000 is refused", 1, 8, 1, 1, 30000, -4, 1},
      {"beyond the picture limit is refused", 3, 8, 3, 29999, 29999, -4, 3},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    PsdTestFile file = Psd(c.channels, c.width, c.height, c.depth, c.mode);
    const Bytes bytes = file.Bytes();
    PsdReader reader(bytes);
    EXPECT_EQ(reader.GetOpenResult(), c.result);
    // A picture counts as converted exactly when the open result is 0. Refused headers leave no
    // pixel data.
    EXPECT_EQ(reader.IsConverted(), c.result == 0);
    if (c.result == 0) {
      EXPECT_EQ(reader.GetColourMode(), c.modeRead);
    }
  }
}

TEST(PsdReader, ReportsFormatErrorsAndKeepsTruncatedPixelsZero) {
  // A grayscale 2x1 file with compression 2, a value the reader refuses with -5.
  PsdTestFile file = Psd(1, 2, 1, 8, 1, 2);
  file.planes = {1, 2};
  Bytes bytes = file.Bytes();
  EXPECT_EQ(PsdReader(bytes).GetOpenResult(), -5) << "compression 2";

  file.compression = 0;
  file.colourData.assign(8, 0);
  bytes = file.Bytes();
  // The PSD header is 26 bytes, followed by a four-byte big-endian colour-data length. Byte 29 is
  // that length's low byte, so 0xFF claims 255 bytes where only 8 are present.
  bytes[26 + 3] = 0xFF;  // colour-data length beyond the file
  EXPECT_EQ(PsdReader(bytes).GetOpenResult(), -6);

  bytes = file.Bytes();
  // A 20-byte file ends inside the 26-byte header and gives the same -6 as an overlong length.
  bytes.resize(20);
  EXPECT_EQ(PsdReader(bytes).GetOpenResult(), -6) << "short header";

  file.colourData.clear();
  // PsdReader itself still opens this file with result 0 and leaves the missing second pixel
  // black. LoadPsdImage and LoadPictureFile, in the last tests, refuse any cut file instead.
  file.planes = {9};  // one of two samples
  bytes = file.Bytes();
  PsdReader truncated(bytes);
  EXPECT_EQ(truncated.GetOpenResult(), 0);
  EXPECT_EQ(Rgb(truncated), (Bytes{9, 9, 9, 0, 0, 0}));
}

// A PSD of one grayscale row whose PackBits data is given as it stands.
Bytes PackBitsFile(std::uint32_t width, std::uint32_t rows, const Bytes& rowCounts, const Bytes& code) {
  // With no planes, Bytes() ends with the compression field, so its last byte is the field's low
  // byte. Overwriting it to 1 selects PackBits. The row table is two big-endian bytes per row, and
  // the code bytes follow it unchanged.
  PsdTestFile file = Psd(1, width, rows, 8, 1, 0);
  Bytes bytes = file.Bytes();
  bytes[bytes.size() - 1] = 1;  // compression PackBits
  bytes.insert(bytes.end(), rowCounts.begin(), rowCounts.end());
  bytes.insert(bytes.end(), code.begin(), code.end());
  return bytes;
}

TEST(PsdReader, PackBitsRunsStayInsideTheirRowAndThePicture) {
  // Header 128 repeats the next byte 129 times.
  const Bytes repeatBytes = PackBitsFile(129, 1, {0, 2}, {128, 42});
  PsdReader repeat(repeatBytes);
  EXPECT_EQ(Rgb(repeat), Bytes(129 * 3, 42));

  // A literal of 4 bytes in a row of 3 stored bytes takes nothing from the next row.
  const Bytes literalBytes = PackBitsFile(2, 2, {0, 3, 0, 3}, {3, 5, 6, 1, 7, 8});
  PsdReader literal(literalBytes);
  EXPECT_EQ(literal.GetOpenResult(), 0);
  EXPECT_EQ(Rgb(literal), (Bytes{7, 7, 7, 8, 8, 8, 0, 0, 0, 0, 0, 0}));

  // A run longer than the picture stops at its end.
  const Bytes overlongBytes = PackBitsFile(2, 1, {0, 2}, {0x81, 3});
  PsdReader overlong(overlongBytes);
  EXPECT_EQ(overlong.GetOpenResult(), 0);
  EXPECT_EQ(Rgb(overlong), (Bytes{0, 0, 0, 0, 0, 0}));

  // A row table longer than the file gives a zero picture.
  const Bytes noTableBytes = PackBitsFile(2, 1, {0}, {});
  PsdReader noTable(noTableBytes);
  EXPECT_EQ(noTable.GetOpenResult(), 0);
  EXPECT_EQ(Rgb(noTable), Bytes(6, 0));
}

TEST(PsdReader, IndexReadsStayInsideTheColourData) {
  // An indexed 3x1 picture.
  PsdTestFile file = Psd(1, 3, 1, 8, 2);
  // Six bytes of colour data split into thirds of two entries each. That gives reds {1, 2}, greens
  // {3, 4} and blues {5, 6}. Index 200 has no entry and reads as black.
  file.colourData = {1, 2, 3, 4, 5, 6};  // two colours: (1,3,5) and (2,4,6)
  file.planes = {0, 1, 200};
  const Bytes readerBytes = file.Bytes();
  PsdReader reader(readerBytes);
  EXPECT_EQ(Rgb(reader), (Bytes{1, 3, 5, 2, 4, 6, 0, 0, 0}));

  file.colourData.clear();
  // With no colour data at all, every index reads as black, including index 0.
  const Bytes noPaletteBytes = file.Bytes();
  PsdReader noPalette(noPaletteBytes);
  EXPECT_EQ(Rgb(noPalette), Bytes(9, 0));
}

// A layer and mask section: one layer record per rectangle, each with channels 0 and 1 of
// raw data (2 + width x height bytes each), and their pixel data after the records.
Bytes LayerSection(const std::vector<std::array<std::int32_t, 4>>& rectangles, std::uint16_t channelsEach = 1) {
  // Records and pixel data are built apart because every record must come before any layer's
  // pixels.
  Bytes records, data;
  for (const auto& r : rectangles) {
    // The four edges are written in the order top, left, bottom, right. The later test's rectangle
    // {0, 0, 2, 1} thus becomes a layer 1 wide and 2 high.
    for (std::int32_t edge : r) AppendBe32(records, static_cast<std::uint32_t>(edge));
    AppendBe16(records, channelsEach);
    // An inverted or empty rectangle gets zero pixels, so each of its channels carries only the
    // compression field.
    const std::uint32_t pixels = r[2] > r[0] && r[3] > r[1] ? static_cast<std::uint32_t>((r[2] - r[0]) * (r[3] - r[1])) : 0;
    for (std::uint16_t c = 0; c < channelsEach; ++c) {
      AppendBe16(records, c);
      // Each channel's length is the two-byte compression value 0 (raw) plus one byte per pixel.
      AppendBe32(records, 2 + pixels);
      AppendBe16(data, 0);
      // Layer samples count up from 100, so a layer's pixels can be told from the composite's.
      for (std::uint32_t i = 0; i < pixels; ++i) data.push_back(static_cast<std::uint8_t>(100 + i));
    }
    // The rest of each record: the 8BIM signature, the blend key norm, opacity 255, then clipping,
    // flags and filler bytes, and a four-byte extra-data length of 0.
    records.insert(records.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0, 0, 0, 0, 0});
  }
  Bytes info;
  // The layer count is stored negated in 16 bits, so two rectangles are written as 0xFFFE.
  AppendBe16(info, static_cast<std::uint32_t>(-static_cast<int>(rectangles.size())) & 0xFFFF);
  info.insert(info.end(), records.begin(), records.end());
  info.insert(info.end(), data.begin(), data.end());
  Bytes section;
  // A 32-bit length covering the count, the records and the pixel data.
  AppendBe32(section, static_cast<std::uint32_t>(info.size()));
  section.insert(section.end(), info.begin(), info.end());
  return section;
}

TEST(PsdReader, ReadsLayersAndALayersOwnPixels) {
  PsdTestFile file = Psd(1, 1, 1, 8, 1);
  file.planes = {50};
  file.layerSection = LayerSection({{0, 0, 1, 2}, {0, 0, 2, 1}});
  const Bytes readerBytes = file.Bytes();
  PsdReader reader(readerBytes);
  EXPECT_EQ(Rgb(reader), (Bytes{50, 50, 50}));
  // The composite is read from the planes and stays 50, whatever the layers hold.
  EXPECT_EQ(reader.GetLayerCount(), 2) << "a negative count stands for its absolute value";

  // Reading layer 1 replaces the reader's size and data with that layer's 1x2 picture. Its samples
  // 100 and 101 come from the first channel.
  ASSERT_EQ(reader.ReadLayerImage(1), 1);
  EXPECT_EQ(reader.GetWidth(), 1u);
  EXPECT_EQ(reader.GetHeight(), 2u);
  EXPECT_EQ(Rgb(reader), (Bytes{100, 100, 100, 101, 101, 101}));
  // Layer 2 is past the two layers and -1 is below zero; both return 0.
  EXPECT_EQ(reader.ReadLayerImage(2), 0);
  EXPECT_EQ(reader.ReadLayerImage(-1), 0);
}

TEST(PsdReader, DamagedLayerSectionsLeaveTheCompositeReadable) {
  struct Case {
    const char* name;
    Bytes section;
    int layers;
  };
  // Two zero lengths followed by a block whose signature is not 8BIM.
  Bytes noMarker;
  AppendBe32(noMarker, 0);
  AppendBe32(noMarker, 0);
  noMarker.insert(noMarker.end(), {'X', 'X', 'X', 'X', 0, 0, 0, 0});
  // The 25 channel entries are all written out; the reader still counts no layers.
  Bytes tooManyChannels = LayerSection({{0, 0, 1, 1}}, 25);
  const Case cases[] = {
      {"empty length, zero, then no 8BIM block", noMarker, 0},
      {"a record with 25 channels", tooManyChannels, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PsdTestFile file = Psd(1, 1, 1, 8, 1);
    file.planes = {61};
    file.layerSection = c.section;
    const Bytes readerBytes = file.Bytes();
    // In both cases the damage stays in the layer section. The open succeeds, and the composite
    // pixel is 61.
    PsdReader reader(readerBytes);
    EXPECT_EQ(reader.GetOpenResult(), 0);
    EXPECT_EQ(reader.GetLayerCount(), c.layers);
    EXPECT_EQ(Rgb(reader), (Bytes{61, 61, 61}));
  }
}

TEST(PsdReader, RefusesAnInvertedLayerRectangle) {
  PsdTestFile file = Psd(1, 1, 1, 8, 1);
  file.planes = {1};
  // Top 0, left 5, bottom 1, right 2: the right edge lies left of the left edge.
  file.layerSection = LayerSection({{0, 5, 1, 2}});
  const Bytes readerBytes = file.Bytes();
  PsdReader reader(readerBytes);
  // The inverted layer is still counted.
  ASSERT_EQ(reader.GetLayerCount(), 1);
  EXPECT_EQ(reader.ReadLayerImage(0), 0);
  // A refused layer read leaves the reader no longer converted, even though the composite had been
  // read.
  EXPECT_FALSE(reader.IsConverted());
}

TEST(PsdReader, AnAbortStopsReadingAndTheLoaderTakesNoPixels) {
  PsdTestFile file = Psd(3, 4, 4, 8, 3, 1);
  file.planes.assign(48, 9);
  const Bytes bytes = file.Bytes();
  // The flag is already set when reading starts. The reader reports -4, the same code as an
  // oversized picture.
  std::atomic<bool> abort{true};
  PsdReader reader(bytes, &abort);
  EXPECT_EQ(reader.GetOpenResult(), -4);
  EXPECT_FALSE(reader.IsConverted());

  CxImage image;
  // The aborted load returns false and leaves the image invalid. The same bytes then load fully
  // without a flag, giving (9, 9, 9) at pixel (3, 3).
  EXPECT_FALSE(LoadPsdImage(bytes, image, &abort));
  EXPECT_FALSE(image.IsValid());
  EXPECT_TRUE(LoadPsdImage(bytes, image));
  EXPECT_EQ(image.GetPixelColor(3, 3), (RgbQuad{9, 9, 9, 255}));
}

TEST(LoadPsdImage, KeepsRowsTopFirstAndLeavesTheImageWhenTheFileCannotBeOpened) {
  testsupport::ScratchFolder scratch;
  PsdTestFile file = Psd(3, 3, 2, 8, 3, 1);
  file.planes = {255, 0, 0, 1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0, 7, 8, 9};
  file.Write(scratch.path() / "a.psd");
  CxImage image;
  ASSERT_TRUE(LoadPsdImage(scratch.path() / "a.psd", image)) << image.GetLastError();
  EXPECT_EQ(image.GetBpp(), 24u);
  // Pixel (2, 1) takes the sixth byte of each plane, giving (3, 6, 9). The second stored row
  // therefore stays the second row of the image.
  EXPECT_EQ(image.GetPixelColor(0, 0), (RgbQuad{255, 0, 0, 255}));
  EXPECT_EQ(image.GetPixelColor(2, 1), (RgbQuad{3, 6, 9, 255}));

  PsdTestFile oneRow = Psd(1, 4, 1, 8, 1);
  oneRow.planes = {1, 2, 3, 4};
  oneRow.Write(scratch.path() / "row.psd");
  ASSERT_TRUE(LoadPsdImage(scratch.path() / "row.psd", image));
  EXPECT_EQ(image.GetHeight(), 1u);
  EXPECT_EQ(image.GetPixelColor(3, 0), (RgbQuad{4, 4, 4, 255}));

  // A file that cannot be opened returns false and keeps the 4x1 picture from row.psd.
  EXPECT_FALSE(LoadPsdImage(scratch.path() / "missing.psd", image));
  EXPECT_EQ(image.GetWidth(), 4u) << "the earlier picture stays";
}

// Bitmap pictures as the converter loads them: rows of bits padded to whole bytes, raw and
// PackBits; a whole file gives every pixel, a file one byte short none.
TEST(LoadPictureFile, ReadsWholeBitmapPsdsAndRefusesCutOnes) {
  struct Size {
    std::uint32_t width, height;
  };
  testsupport::ScratchFolder scratch;
  for (const Size size : {Size{16, 16}, Size{13, 5}, Size{4, 4}, Size{9, 1}, Size{1, 3}}) {
    for (std::uint16_t compression : {0, 1}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (compression == 0 ? " raw" : " PackBits"));
      // Rows of bits are padded to whole bytes. A width of 13 gives 2 bytes per row, and the last
      // 3 bits of each row are ignored.
      const std::uint32_t rowBytes = (size.width + 7) / 8;
      PsdTestFile file = Psd(1, size.width, size.height, 1, 0, compression);
      // The fill is i*37+0x5A, taken modulo 256. It mixes set and clear bits, including the
      // padding bits.
      for (std::uint32_t i = 0; i < rowBytes * size.height; ++i) file.planes.push_back(static_cast<std::uint8_t>(i * 37 + 0x5A));
      file.Write(scratch.path() / "whole.psd");
      CxImage image;
      ASSERT_TRUE(picture::LoadPictureFile(scratch.path() / "whole.psd", picture::kFormatPsd, image, false))
          << image.GetLastError();
      ASSERT_EQ(image.GetWidth(), size.width);
      ASSERT_EQ(image.GetHeight(), size.height);
      for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
          // The same rule as the reader: the bit for x sits in byte x/8, most significant bit
          // first, and a set bit is black.
          const bool set = (file.planes[y * rowBytes + x / 8] >> (7 - x % 8) & 1) != 0;
          const std::uint8_t grey = set ? 0 : 255;
          EXPECT_EQ(image.GetPixelColor(x, y), (RgbQuad{grey, grey, grey, 255})) << x << "," << y;
        }
      }

      Bytes cut = file.Bytes();
      // Dropping a single byte from the end must fail with the truncation message.
      cut.pop_back();
      std::string error;
      ASSERT_TRUE(imagekit::WriteFileBytes(scratch.path() / "cut.psd", cut, error));
      EXPECT_FALSE(picture::LoadPictureFile(scratch.path() / "cut.psd", picture::kFormatPsd, image, false));
      EXPECT_EQ(image.GetLastError(), "PSD: the file is truncated or damaged");
    }
  }
}

// A file cut anywhere, in its header, colour data, layers, row table or planes, is refused
// with the one reason.
TEST(LoadPsdImage, RefusesEveryCutOfAFileAsTruncated) {
  // Three layouts, so that cuts land in each part of a file: an indexed file with a full 768-byte
  // palette, a layered RGB PackBits file, and a 13x5 bitmap of 2 bytes per row for 10 bytes.
  PsdTestFile indexed = Psd(1, 4, 4, 8, 2);
  indexed.colourData.assign(768, 7);
  indexed.planes.assign(16, 1);
  PsdTestFile layered = Psd(3, 4, 4, 8, 3, 1);
  layered.layerSection = LayerSection({{0, 0, 4, 4}});
  for (int i = 0; i < 48; ++i) layered.planes.push_back(static_cast<std::uint8_t>(i % 5 * 50));
  PsdTestFile bitmap = Psd(1, 13, 5, 1, 0);
  bitmap.planes.assign(10, 0xA5);
  for (const auto& [name, file] : {std::pair{"indexed", indexed}, std::pair{"layered PackBits", layered},
                                   std::pair{"bitmap", bitmap}}) {
    SCOPED_TRACE(name);
    const Bytes bytes = file.Bytes();
    CxImage whole;
    // The whole file must load first, so any failure below comes from the cut alone.
    ASSERT_TRUE(LoadPsdImage(bytes, whole)) << whole.GetLastError();
    for (std::size_t keep = 0; keep < bytes.size(); ++keep) {
      CxImage image;
      // Every prefix, from 0 bytes to one short of the whole file, must fail with the same
      // message.
      EXPECT_FALSE(LoadPsdImage(std::span(bytes).first(keep), image));
      EXPECT_EQ(image.GetLastError(), "PSD: the file is truncated or damaged") << keep << " of " << bytes.size();
    }
  }
}

}  // namespace
