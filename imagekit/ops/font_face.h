// One font of a font record, found through fontconfig and opened with FreeType at its pixel size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagekit/ops/text_font.h"

namespace imagekit {

// Where fontconfig finds the font that best matches a record's face, weight and slant.
struct FontFile {
  std::filesystem::path path;
  int index = 0;  // face inside the file
};

std::optional<FontFile> FindFontFile(const TextFont& font);

// Size in pixels of the characters (the em) that a record's height asks for; `unitsPerEm`
// and the ascender and descender (font units, descender negative) turn a line height into it.
std::int32_t EmPixels(std::int32_t height, int unitsPerEm, int ascender, int descender);

// A glyph's coverage, 0..255 a pixel, placed relative to the pen on the baseline.
struct GlyphImage {
  std::int32_t left = 0;  // first column right of the pen
  std::int32_t top = 0;   // rows above the baseline
  std::int32_t width = 0;
  std::int32_t rows = 0;
  std::vector<std::uint8_t> coverage;
};

class FontFace {
 public:
  // Nullopt with `error` set when no font file matches or FreeType cannot open it.
  static std::optional<FontFace> Open(const TextFont& font, std::string& error);
  FontFace(FontFace&&) noexcept;
  FontFace& operator=(FontFace&&) noexcept;
  ~FontFace();

  // Pixels above and below the baseline; a line is their sum.
  std::int32_t Ascent() const { return ascent_; }
  std::int32_t Descent() const { return descent_; }
  std::int32_t LineHeight() const { return ascent_ + descent_; }
  // Row offsets below the baseline (negative: above) and thickness of the two strokes.
  std::int32_t UnderlineOffset() const { return underlineOffset_; }
  std::int32_t StrikeOutOffset() const { return strikeOutOffset_; }
  std::int32_t StrokeThickness() const { return strokeThickness_; }

  // Advance of a character in 1/64 pixel; 0 for a character the font cannot load.
  long Advance(char32_t character);
  // Renders a character, grey levels when `smooth`, otherwise 0 or 255; false when the font
  // cannot load it.
  bool Render(char32_t character, bool smooth, GlyphImage& glyph);

 private:
  struct Handles;
  explicit FontFace(std::unique_ptr<Handles> handles);

  std::unique_ptr<Handles> handles_;
  std::int32_t ascent_ = 0;
  std::int32_t descent_ = 0;
  std::int32_t underlineOffset_ = 0;
  std::int32_t strikeOutOffset_ = 0;
  std::int32_t strokeThickness_ = 1;
};

}  // namespace imagekit
