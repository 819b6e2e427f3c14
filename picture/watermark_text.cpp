/*
 * Measures and draws a multi-line text watermark. The text is split at CR and its longest line is
 * measured with the stored font. The block's lower edge and alignment anchor then follow from the
 * position code before the kit draws the text.
 */
#include "picture/watermark_text.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "imagekit/ops/draw_text.h"
#include "picture/image_effects.h"

namespace {

// Longest text the kit's text record holds.
constexpr std::size_t kMaxDrawnCharacters = 4094;

imagekit::TextFont KitFont(const LogicalFont& font, std::int32_t height) {
  imagekit::TextFont kitFont;
  kitFont.faceName = font.faceName;
  kitFont.height = height;
  kitFont.weight = font.weight;
  kitFont.italic = font.italic != 0;
  kitFont.underline = font.underline != 0;
  kitFont.strikeOut = font.strikeOut != 0;
  return kitFont;
}

// The pieces between CR characters; a LF right after a CR belongs to the break.
std::vector<std::wstring_view> TextLines(std::wstring_view text) {
  std::vector<std::wstring_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t cr = text.find(L'\r', start);
    // A trailing CR yields a final empty piece, and an empty text yields one empty piece, so the
    // list is never empty and front() in the measuring code is valid.
    lines.push_back(text.substr(start, cr == std::wstring_view::npos ? std::wstring_view::npos : cr - start));
    if (cr == std::wstring_view::npos) break;
    start = cr + 1;
    if (start < text.size() && text[start] == L'\n') ++start;
  }
  return lines;
}

}  // namespace

WatermarkTextSize MeasureWatermarkText(const wchar_t* text, const LogicalFont& font) {
  if (text == nullptr || *text == 0) return {};
  const std::vector<std::wstring_view> lines = TextLines(text);
  std::wstring_view longest = lines.front();
  for (const std::wstring_view line : lines) {
    if (line.size() > longest.size()) longest = line;
  }
  const auto extent = imagekit::MeasureTextLine(KitFont(font, font.height), std::wstring(longest));
  if (!extent) return {};
  WatermarkTextSize size;
  size.width = extent->width;
  // Two extra line heights pad the block: two lines at height 20 measure 4 x 20 = 80.
  size.height = static_cast<std::int32_t>(lines.size() + 2) * extent->height;
  return size;
}

void DrawTextWatermark(CxImage& image, const WatermarkSettings& watermark, double scaleY) {
  if (!image.IsValid() || watermark.text.empty() || watermark.text.front() == 0) return;
  // The text is cut before measuring, so measuring and drawing both see the same text of at most
  // 4094 characters.
  const std::wstring text = watermark.text.substr(0, kMaxDrawnCharacters);
  const WatermarkTextSize block = MeasureWatermarkText(text.c_str(), watermark.font);
  const std::int32_t width = static_cast<std::int32_t>(image.GetWidth());
  const std::int32_t height = static_cast<std::int32_t>(image.GetHeight());
  const std::int32_t position = watermark.position;

  // Codes 0 to 2 put the lower edge one block height down. Code 3 centres it: a picture 600 high
  // with a block of 80 gives 300 + 40 = 340. Codes 4 and up put it at the bottom edge.
  std::int32_t y = block.height;  // the block's lower edge
  if (position == 3) y = height / 2 + block.height / 2;
  if (position >= 4) y = height;
  std::int32_t x = 0;  // the anchor of the alignment
  if (position == 2 || position == 6) x = width - block.width;
  if (position == 1 || position == 3 || position == 5) x = width / 2 - block.width / 2;
  x += watermark.offsetX;
  y += watermark.offsetY;

  imagekit::TextInfo info;
  info.text = text;
  // The block was measured at the stored height, so only the drawn font shrinks with scaleY; 0.5
  // turns 24 into 12.
  std::int32_t fontHeight = watermark.font.height;
  if (scaleY < 1.0) fontHeight = static_cast<std::int32_t>(std::trunc(fontHeight * scaleY));
  info.font = KitFont(watermark.font, fontHeight);
  info.colour = RgbFromColorRef(watermark.textColor);
  info.align = watermark.align;
  info.smooth = false;
  info.drawBox = watermark.useBackground != 0;
  info.boxColour = RgbFromColorRef(watermark.backgroundColor);
  // A transparency of 30 becomes a box opacity of 0.3.
  info.boxOpacity = static_cast<float>(watermark.transparency) / 100.0f;
  imagekit::DrawStringEx(image, x, y, info, true);
}
