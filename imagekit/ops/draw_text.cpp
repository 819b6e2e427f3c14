/*
 * Draws multi-line text into a picture through a FontFace. DrawStringEx splits the text into lines
 * and measures each in 1/64-pixel advances. It places the block so its bottom edge is at y, aligns
 * each line to x and can fill a box behind the block. Glyph coverage, underline and strike-out are
 * then blended through a Painter that clips to the picture.
 */
#include "imagekit/ops/draw_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagekit/ops/font_face.h"

namespace imagekit {
namespace {

// Lines of a text: CR breaks a line, and so does LF alone or after a CR.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  // Starts with one empty line, so empty text gives one line and a trailing break adds another
  // empty one.
  std::vector<std::wstring> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

// Width of a line in 1/64 pixel.
long LineAdvance(FontFace& face, const std::wstring& line) {
  long advance = 0;
  for (wchar_t c : line) advance += face.Advance(static_cast<char32_t>(c));
  return advance;
}

// Rounds to the nearest pixel: 100 units gives (100 + 32) >> 6 = 2.
std::int32_t ToPixels(long advance) { return static_cast<std::int32_t>((advance + 32) >> 6); }

// Weight 255 gives over and 0 gives under; Mix(0, 255, 128) = 32767 / 255 = 128.
std::uint8_t Mix(std::uint8_t under, std::uint8_t over, unsigned weight) {
  return static_cast<std::uint8_t>((under * (255 - weight) + over * weight + 127) / 255);
}

// Lays `colour` over pixel (x, y) with a weight of 0..255; pixels outside are skipped.
class Painter {
 public:
  // Alpha is written only when asked and the picture already has a plane; no plane is created
  // here.
  Painter(CxImage& image, bool setAlpha) : image_(image), setAlpha_(setAlpha && image.AlphaIsValid()) {}

  void Blend(std::int64_t x, std::int64_t y, RgbQuad colour, unsigned weight) {
    // 64-bit coordinates let glyphs start left of or above the picture and be clipped pixel by
    // pixel.
    if (weight == 0 || x < 0 || y < 0 || x >= image_.GetWidth() || y >= image_.GetHeight()) return;
    const auto px = static_cast<std::uint32_t>(x);
    const auto py = static_cast<std::uint32_t>(y);
    const RgbQuad under = image_.GetPixelColor(px, py);
    RgbQuad mixed{Mix(under.r, colour.r, weight), Mix(under.g, colour.g, weight), Mix(under.b, colour.b, weight),
                  under.a};
    if (setAlpha_) mixed.a = Mix(under.a, 255, weight);
    image_.SetPixelColor(px, py, mixed);
  }

  void FillRect(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, RgbQuad colour,
                unsigned weight) {
    const std::int64_t firstX = std::max<std::int64_t>(left, 0);
    const std::int64_t lastX = std::min<std::int64_t>(left + width, image_.GetWidth());
    const std::int64_t firstY = std::max<std::int64_t>(top, 0);
    const std::int64_t lastY = std::min<std::int64_t>(top + height, image_.GetHeight());
    for (std::int64_t y = firstY; y < lastY; ++y) {
      for (std::int64_t x = firstX; x < lastX; ++x) Blend(x, y, colour, weight);
    }
  }

 private:
  CxImage& image_;
  bool setAlpha_;
};

unsigned OpacityWeight(float opacity) {
  // NaN and infinities give no weight; other values clamp to 0..1 and scale to 0..255.
  if (!std::isfinite(opacity)) return 0;
  return static_cast<unsigned>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::optional<TextExtent> MeasureTextLine(const TextFont& font, const std::wstring& line) {
  // An empty line returns a default extent without opening the font.
  if (line.empty()) return TextExtent{};
  std::string error;
  std::optional<FontFace> face = FontFace::Open(font, error);
  if (!face) return std::nullopt;
  return TextExtent{ToPixels(LineAdvance(*face, line)), face->LineHeight()};
}

bool DrawStringEx(CxImage& image, std::int32_t x, std::int32_t y, const TextInfo& info, bool setAlpha) {
  if (!image.IsValid()) {
    image.SetLastError("no picture");
    return false;
  }
  std::string error;
  std::optional<FontFace> face = FontFace::Open(info.font, error);
  if (!face) {
    image.SetLastError(error);
    return false;
  }
  const std::vector<std::wstring> lines = SplitLines(info.text);
  std::vector<std::int32_t> widths;
  for (const std::wstring& line : lines) widths.push_back(ToPixels(LineAdvance(*face, line)));
  // The box spans the widest line; lines is never empty, so max_element always finds one.
  const std::int64_t blockWidth = *std::max_element(widths.begin(), widths.end());
  const std::int64_t lineHeight = face->LineHeight();
  const std::int64_t blockHeight = lineHeight * static_cast<std::int64_t>(lines.size());
  const std::int64_t top = std::int64_t{y} - blockHeight;
  auto leftOf = [&](std::int64_t width) -> std::int64_t {
    // Centring subtracts half the width, rounded toward zero: a 7-pixel line at x = 10 starts at
    // 7.
    if (info.align == kAlignCenter) return x - width / 2;
    if (info.align == kAlignRight) return x - width;
    return x;
  };

  Painter painter(image, setAlpha);
  if (info.drawBox) {
    painter.FillRect(leftOf(blockWidth), top, blockWidth, blockHeight, info.boxColour,
                     OpacityWeight(1.0f - info.boxOpacity));
  }
  const RgbQuad ink = info.colour;
  GlyphImage glyph;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::int64_t lineLeft = leftOf(widths[i]);
    // Each line's baseline sits one ascent below the line's top.
    const std::int64_t baseline = top + static_cast<std::int64_t>(i) * lineHeight + face->Ascent();
    long pen = 0;
    for (wchar_t c : lines[i]) {
      const auto character = static_cast<char32_t>(c);
      if (face->Render(character, info.smooth, glyph)) {
        // The pen stays in 1/64 units and is rounded for each glyph, so fractional advances do not
        // pile up error.
        const std::int64_t originX = lineLeft + ToPixels(pen) + glyph.left;
        const std::int64_t originY = baseline - glyph.top;
        for (std::int32_t row = 0; row < glyph.rows; ++row) {
          for (std::int32_t column = 0; column < glyph.width; ++column) {
            const unsigned coverage = glyph.coverage[std::size_t(row) * glyph.width + column];
            // Coverage is scaled by the ink's alpha: coverage 255 with alpha 128 weighs 128.
            painter.Blend(originX + column, originY + row, ink, coverage * ink.a / 255);
          }
        }
      }
      // The pen moves on even for characters that fail to render.
      pen += face->Advance(character);
    }
    if (info.font.underline) {
      // Each line's own width is used, not the block's.
      painter.FillRect(lineLeft, baseline + face->UnderlineOffset(), widths[i], face->StrokeThickness(), ink, ink.a);
    }
    if (info.font.strikeOut) {
      painter.FillRect(lineLeft, baseline + face->StrikeOutOffset(), widths[i], face->StrokeThickness(), ink, ink.a);
    }
  }
  return true;
}

}  // namespace imagekit
