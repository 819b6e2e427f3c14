// The font and text-drawing records of the kit's text drawing.
#pragma once

#include <cstdint>
#include <string>

#include "imagekit/image.h"

namespace imagekit {

// A font as a logical-font record names one. Negative heights are the characters' size in
// pixels, positive ones the height of a line (ascent plus descent), 0 a default size;
// characters above 8192 pixels are refused.
struct TextFont {
  std::wstring faceName;
  std::int32_t height = 0;
  std::int32_t weight = 0;  // 0 normal, 400 regular, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// Alignment of the lines of a text block about its anchor.
enum TextAlign : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

// One text to draw: lines separated by CR (a CR LF pair or a lone LF also breaks a line).
struct TextInfo {
  std::wstring text;
  TextFont font;
  RgbQuad colour{0, 0, 0, 255};
  int align = kAlignLeft;  // TextAlign
  bool smooth = false;     // anti-aliased glyph edges; otherwise each pixel is on or off
  bool drawBox = false;    // a filled box under the whole block
  RgbQuad boxColour{255, 255, 255, 255};
  float boxOpacity = 0.0f;  // 0 an opaque box, 1 an invisible one
};

// Width and height in pixels.
struct TextExtent {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

}  // namespace imagekit
