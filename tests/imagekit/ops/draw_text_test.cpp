/*
 * These tests check text measurement and drawing against FreeType used directly. ReferenceFace
 * opens the same font file and face index that FindFontFile resolves for Arial, sets a pixel size,
 * and derives the ascent, line height, rounded advance widths and monochrome glyph bitmaps. The
 * tests compare those with the results of MeasureTextLine and DrawStringEx. Helpers make white
 * 24-bit pictures, flatten their pixels row by row, and find the bounding box of one colour.
 * Together they cover font file choice, conversion of heights to character sizes, the lower-edge
 * anchor, alignment and line breaks, underline and strike-out, box opacity, alpha writing,
 * clipping, and refusals.
 */
#include "imagekit/ops/draw_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagekit/ops/font_face.h"

// LeakSanitizer: the font configuration library keeps what it read from its configuration
// files for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr RgbQuad kWhite{255, 255, 255, 255};
constexpr RgbQuad kBlack{0, 0, 0, 255};

// By the HeightsBecomeCharacterSizes test, a negative height is the character size. So the default
// -19 matches a ReferenceFace built with 19 pixels.
imagekit::TextFont Arial(std::int32_t height = -19) { return imagekit::TextFont{L"Arial", height}; }

// The font file opened straight with FreeType at a pixel size, as the reference.
class ReferenceFace {
 public:
  // Checks use EXPECT, so a failed step is recorded but construction goes on. A width of 0 in
  // FT_Set_Pixel_Sizes makes the width follow the height.
  explicit ReferenceFace(unsigned pixels) {
    const auto file = imagekit::FindFontFile(Arial());
    EXPECT_TRUE(file.has_value());
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Face(library_, file->path.c_str(), file->index, &face_), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, pixels), 0);
  }
  ~ReferenceFace() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  // FreeType size metrics are in 26.6 fixed point, so shifting right by 6 drops the fraction. The
  // descender is negative, so the subtraction adds the two. For example, 1088 and -256 give 1344
  // >> 6 = 21.
  int Ascent() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }
  int LineHeight() const {
    return static_cast<int>((face_->size->metrics.ascender - face_->size->metrics.descender) >> 6);
  }
  // Sums each character's advance in 26.6 units, with no kerning added. Adding 32 before the shift
  // rounds to the nearest pixel: 700 + 32 = 732, and 732 >> 6 = 11.
  int Width(const std::wstring& line) {
    long advance = 0;
    for (wchar_t c : line) {
      EXPECT_EQ(FT_Load_Char(face_, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT), 0);
      advance += face_->glyph->advance.x;
    }
    return static_cast<int>((advance + 32) >> 6);
  }
  // Paints the monochrome glyph with its pen at (penX, baseline).
  void PaintMono(wchar_t c, int penX, int baseline, std::vector<RgbQuad>& pixels, int width) {
    ASSERT_EQ(FT_Load_Char(face_, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        // Each row is pitch bytes long, and the high bit of a byte is its leftmost pixel. So
        // column c lies in byte c >> 3 under mask 0x80 >> (c & 7).
        if (!(bitmap.buffer[row * bitmap.pitch + (column >> 3)] & (0x80 >> (column & 7)))) continue;
        const int x = penX + face_->glyph->bitmap_left + static_cast<int>(column);
        // bitmap_top is the distance from the baseline up to the bitmap's top row, so it is
        // subtracted to get row 0's picture y.
        const int y = baseline - face_->glyph->bitmap_top + static_cast<int>(row);
        pixels[static_cast<std::size_t>(y * width + x)] = kBlack;
      }
    }
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

CxImage WhitePicture(std::uint32_t width, std::uint32_t height) {
  CxImage image;
  EXPECT_TRUE(image.Create(width, height, 24));
  // Every row's bytes are filled, padding included, so each pixel reads as opaque white.
  for (std::uint32_t y = 0; y < height; ++y) std::fill_n(image.GetRow(y), image.GetRowBytes(), 0xFF);
  return image;
}

// Lists the pixels top row first, so two whole pictures can be compared with one EXPECT_EQ.
std::vector<RgbQuad> Pixels(const CxImage& image) {
  std::vector<RgbQuad> pixels;
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y)
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) pixels.push_back(image.GetPixelColor(x, y));
  return pixels;
}

struct Box {
  // The box starts inverted, so the first matching pixel sets all four edges. If the colour is
  // absent, left and top stay huge and right and bottom stay at -1.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom exclusive
};

// Finds the smallest box holding every pixel that exactly equals the colour.
Box BoxOf(const CxImage& image, RgbQuad colour) {
  Box box;
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (std::uint32_t x = 0; x < image.GetWidth(); ++x) {
      if (image.GetPixelColor(x, y) != colour) continue;
      box.left = std::min<int>(box.left, x);
      box.top = std::min<int>(box.top, y);
      box.right = std::max<int>(box.right, x + 1);
      box.bottom = std::max<int>(box.bottom, y + 1);
    }
  }
  return box;
}

TEST(TextFonts, ArialResolvesToLiberationSansInItsWeightAndSlant) {
  struct Case {
    imagekit::TextFont font;
    std::string file;
  };
  const std::vector<Case> cases = {
      {{L"Arial", -19, 400}, "LiberationSans-Regular"},
      {{L"Arial", -19, 0}, "LiberationSans-Regular"},
      {{L"Arial", -19, 700}, "LiberationSans-Bold"},
      {{L"Arial", -19, 400, true}, "LiberationSans-Italic"},
      {{L"Arial", -19, 700, true}, "LiberationSans-BoldItalic"},
  };
  for (const Case& c : cases) {
    const auto file = imagekit::FindFontFile(c.font);
    ASSERT_TRUE(file.has_value());
    // Only the file stem is compared, so the extension and folder of the resolved file do not
    // matter.
    EXPECT_EQ(file->path.stem().string(), c.file) << c.font.weight << " " << c.font.italic;
  }
}

TEST(TextFonts, HeightsBecomeCharacterSizes) {
  // Negative: the characters' size; positive: a line of ascent plus descent; 0: a default.
  EXPECT_EQ(imagekit::EmPixels(-19, 2048, 1854, -434), 19);
  // A positive height is scaled by the second argument over the ascent plus descent: 22 x 2048 /
  // (1854 + 434) = 19.69, rounded to 20. With the second argument 0, the height 12 passes through
  // unchanged.
  EXPECT_EQ(imagekit::EmPixels(22, 2048, 1854, -434), 20);
  EXPECT_EQ(imagekit::EmPixels(0, 2048, 1854, -434), 16);
  EXPECT_EQ(imagekit::EmPixels(12, 0, 0, 0), 12);
}

TEST(DrawText, MeasuresALineByFreeTypesAdvancesAndLineHeight) {
  ReferenceFace reference(19);
  for (const std::wstring line : {L"Hello, World", L"i", L"WWW mmm"}) {
    const auto extent = imagekit::MeasureTextLine(Arial(), line);
    ASSERT_TRUE(extent.has_value());
    EXPECT_EQ(extent->width, reference.Width(line));
    // The measured height is the reference's ascent minus descent, the same for every line.
    EXPECT_EQ(extent->height, reference.LineHeight());
  }
  // An empty line measures 0 by 0, not one line height.
  const auto empty = imagekit::MeasureTextLine(Arial(), L"");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->width, 0);
  EXPECT_EQ(empty->height, 0);
}

TEST(DrawText, PaintsExactlyFreeTypesMonochromeGlyphsAboveTheLowerEdge) {
  ReferenceFace reference(19);
  const std::wstring text = L"Hg";
  const int width = 60, height = 40, x = 7, y = 36;
  std::vector<RgbQuad> expected(static_cast<std::size_t>(width * height), kWhite);
  // The y given to DrawStringEx is the line's lower edge. So the baseline is the ascent below the
  // line's top. With y = 36, that is 36 - lineHeight + ascent.
  const int baseline = y - reference.LineHeight() + reference.Ascent();
  reference.PaintMono(L'H', x, baseline, expected, width);
  // The pen for the second glyph advances by the rounded width of "H".
  reference.PaintMono(L'g', x + reference.Width(L"H"), baseline, expected, width);

  CxImage image = WhitePicture(width, height);
  imagekit::TextInfo info;
  info.text = text;
  info.font = Arial();
  ASSERT_TRUE(imagekit::DrawStringEx(image, x, y, info));
  // Every pixel must match. So drawing is monochrome with no smoothing, the default colour is
  // black, and no box is drawn unless asked for.
  EXPECT_EQ(Pixels(image), expected);
}

TEST(DrawText, AlignsEachLineAboutTheAnchorAndBreaksAtCarriageReturns) {
  ReferenceFace reference(19);
  const int lineHeight = reference.LineHeight();
  const int wide = reference.Width(L"Wide line");
  const int narrow = reference.Width(L"ab");
  struct Case {
    int align;
    int boxLeft;          // of the block, anchor 100
    int narrowLineLeft;   // of the second line's box of ink, relative to the first glyph's pen
  };
  const std::vector<Case> cases = {
      {imagekit::kAlignLeft, 100, 100},
      {imagekit::kAlignCenter, 100 - wide / 2, 100 - narrow / 2},
      {imagekit::kAlignRight, 100 - wide, 100 - narrow},
  };
  for (const Case& c : cases) {
    // A carriage return alone, CR-LF, and a line feed alone must each make exactly two lines.
    for (const std::wstring text : {L"Wide line\rab", L"Wide line\r\nab", L"Wide line\nab"}) {
      CxImage image = WhitePicture(200, 80);
      imagekit::TextInfo info;
      info.text = text;
      info.font = Arial();
      info.align = c.align;
      info.drawBox = true;
      info.boxColour = RgbQuad{255, 0, 0, 255};
      info.colour = RgbQuad{0, 0, 255, 255};
      ASSERT_TRUE(imagekit::DrawStringEx(image, 100, 70, info));
      // The box: the block's lines at their widest, its lower edge at y.
      const Box box = BoxOf(image, info.boxColour);
      EXPECT_EQ(box.left, c.boxLeft) << c.align;
      EXPECT_EQ(box.right, c.boxLeft + wide) << c.align;
      // The block grows upward from the anchor, so two lines put its top two line heights above y
      // = 70.
      EXPECT_EQ(box.top, 70 - 2 * lineHeight) << c.align;
      EXPECT_EQ(box.bottom, 70) << c.align;

      // The second line alone, drawn with the same anchor on one line, lands one line lower.
      CxImage single = WhitePicture(200, 80);
      imagekit::TextInfo second = info;
      second.text = L"ab";
      second.drawBox = false;
      ASSERT_TRUE(imagekit::DrawStringEx(single, 100, 70, second));
      // "ab" drawn alone gives the left edge of the ink that the second line should have.
      const Box secondInk = BoxOf(single, info.colour);
      CxImage lower = WhitePicture(200, 80);
      // This changes info for the rest of this pass only. info is built afresh for each text.
      info.drawBox = false;
      ASSERT_TRUE(imagekit::DrawStringEx(lower, 100, 70, info));
      int lowerInkLeft = 1 << 30;
      // Only the bottom line's band of rows is scanned. A match therefore shows the second line
      // was aligned on its own and landed in the slot of a lone line.
      for (std::uint32_t y = static_cast<std::uint32_t>(70 - lineHeight); y < 70; ++y)
        for (std::uint32_t x = 0; x < 200; ++x)
          if (lower.GetPixelColor(x, y) == info.colour) lowerInkLeft = std::min<int>(lowerInkLeft, x);
      EXPECT_EQ(lowerInkLeft, secondInk.left) << c.align;
      // Ink starts at the glyph's left bearing, not at the pen, hence the 2-pixel tolerance around
      // the expected pen position.
      EXPECT_GE(secondInk.left, c.narrowLineLeft - 2) << c.align;
      EXPECT_LE(secondInk.left, c.narrowLineLeft + 2) << c.align;
    }
  }
}

TEST(DrawText, UnderlineAndStrikeOutSpanTheLine) {
  ReferenceFace reference(19);
  const int width = reference.Width(L"ab");
  const int baseline = 40 - reference.LineHeight() + reference.Ascent();
  std::string error;
  // The offsets are taken from FontFace, so the rows tested are whatever offsets the library uses.
  auto face = imagekit::FontFace::Open(Arial(), error);
  ASSERT_TRUE(face.has_value()) << error;
  for (bool underline : {true, false}) {
    CxImage image = WhitePicture(60, 50);
    imagekit::TextInfo info;
    info.text = L"ab";
    info.font = Arial();
    info.font.underline = underline;
    info.font.strikeOut = !underline;
    ASSERT_TRUE(imagekit::DrawStringEx(image, 5, 40, info));
    const int row = baseline + (underline ? face->UnderlineOffset() : face->StrikeOutOffset());
    // The underline row must lie below the baseline and the strike-out row above it.
    EXPECT_EQ(underline, row > baseline);
    for (int x = 5; x < 5 + width; ++x) EXPECT_EQ(image.GetPixelColor(x, row), kBlack) << x << " " << underline;
    // The line covers x = 5 up to 5 + width - 1 exactly. The pixels just outside on both ends stay
    // white.
    EXPECT_EQ(image.GetPixelColor(4, row), kWhite);
    EXPECT_EQ(image.GetPixelColor(5 + width, row), kWhite);
  }
}

TEST(DrawText, BoxOpacityBlendsTheBoxOverThePicture) {
  struct Case {
    float transparency;
    RgbQuad box;
  };
  // Despite the field's name, the value behaves as transparency: 0 gives the full box colour and 1
  // leaves the picture. At 0.5, red over white gives 255 x 0.5 = 127.5 for green and blue, and the
  // expected value is 127.
  const std::vector<Case> cases = {
      {0.0f, RgbQuad{255, 0, 0, 255}},
      {0.5f, RgbQuad{255, 127, 127, 255}},
      {1.0f, kWhite},
  };
  for (const Case& c : cases) {
    CxImage image = WhitePicture(60, 40);
    imagekit::TextInfo info;
    // Two spaces give a box with no ink in it.
    info.text = L"  ";
    info.font = Arial();
    info.drawBox = true;
    info.boxColour = RgbQuad{255, 0, 0, 255};
    info.boxOpacity = c.transparency;
    ASSERT_TRUE(imagekit::DrawStringEx(image, 0, 40, info));
    EXPECT_EQ(image.GetPixelColor(1, 39), c.box) << c.transparency;
    // Row 39 is the box's bottom row, because the anchor is the lower edge at 40. Row 0 lies above
    // a one-line box.
    EXPECT_EQ(image.GetPixelColor(1, 0), kWhite) << c.transparency;
  }
}

TEST(DrawText, SetsAlphaOnlyWhenAsked) {
  for (bool setAlpha : {true, false}) {
    CxImage image = WhitePicture(40, 30);
    image.AlphaCreate();
    // Clears the whole alpha plane, so any value of 255 afterwards must have been written by
    // DrawStringEx.
    for (std::uint32_t y = 0; y < 30; ++y) std::fill_n(image.GetAlphaRow(y), 40, 0);
    imagekit::TextInfo info;
    info.text = L"x";
    info.font = Arial();
    info.drawBox = true;
    ASSERT_TRUE(imagekit::DrawStringEx(image, 0, 30, info, setAlpha));
    // The box's bottom-left pixel gains full alpha only when setAlpha is true. The far corner,
    // outside the box, stays 0 in both cases.
    EXPECT_EQ(image.GetAlphaRow(29)[0], setAlpha ? 255 : 0);
    EXPECT_EQ(image.GetAlphaRow(0)[39], 0);
  }
}

TEST(DrawText, TextOutsideThePictureIsClippedAndHugeFontsAndEmptyPicturesAreRefused) {
  CxImage image = WhitePicture(20, 20);
  imagekit::TextInfo info;
  info.text = L"Clipped\rtext";
  info.font = Arial(-40);
  info.drawBox = true;
  // Text lying partly left of the picture, or entirely below it, still succeeds and is simply
  // clipped.
  ASSERT_TRUE(imagekit::DrawStringEx(image, -30, 10, info));
  ASSERT_TRUE(imagekit::DrawStringEx(image, 15, 500, info));
  // Control characters, a lone surrogate, the highest code point and a value beyond Unicode must
  // all be drawn without failing.
  info.text = std::wstring{L'\x1', L'\t', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x10FFFF),
                           static_cast<wchar_t>(0x7FFFFFFF)};
  ASSERT_TRUE(imagekit::DrawStringEx(image, 0, 20, info));

  const std::vector<RgbQuad> before = Pixels(image);
  info.font.height = -100000;
  EXPECT_FALSE(imagekit::DrawStringEx(image, 0, 10, info));
  EXPECT_FALSE(image.GetLastError().empty());
  // A refused height leaves every pixel as it was, and MeasureTextLine refuses the same font.
  EXPECT_EQ(Pixels(image), before);
  EXPECT_FALSE(imagekit::MeasureTextLine(info.font, L"x").has_value());

  CxImage empty;
  EXPECT_FALSE(imagekit::DrawStringEx(empty, 0, 0, info));
  EXPECT_FALSE(empty.GetLastError().empty());
}

}  // namespace
