// The logical screen of a GIF: frames drawn in turn and cleared or restored by their disposal.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imagekit/image.h"

namespace imagekit {

// One frame's pixels and what its graphic control said about them.
struct GifFrame {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<RgbQuad> palette;  // the frame's colour table, local or global
  int transparent = -1;
  int disposal = 0;  // 2 clears the frame's area afterwards, 3 restores what was under it
  std::uint16_t delay = 0;
  std::vector<std::uint8_t> indices;  // width x height, top row first
};

// Keeps palette indices while every frame drawn shares one colour table, and colours after.
// Pixels no frame covers (or that a disposal cleared) show through: they are transparent when
// the file uses transparency, else the background colour. Only the rectangle that frames
// have covered is held; the rest of the screen is made when the picture is.
class GifCanvas {
 public:
  GifCanvas(std::vector<RgbQuad> globalPalette, int backgroundIndex)
      : global_(std::move(globalPalette)), background_(backgroundIndex) {}

  // Grows the screen to at least width x height (its pixels are made when a frame is drawn);
  // false with `error` set when too large.
  bool Fit(std::uint64_t width, std::uint64_t height, std::string& error);
  // Draws the frame's opaque pixels; keeps what lies under it when its disposal restores.
  void Draw(const GifFrame& frame);
  // Applies the frame's disposal once it has been shown.
  void Dispose(const GifFrame& frame);
  // The screen as it shows after `last` was drawn (the canvas may switch to colours); false
  // with `error` set when the picture cannot be made.
  bool ToImage(const GifFrame& last, CxImage& image, std::string& error);

 private:
  static constexpr std::uint16_t kClearIndex = 0xFFFF;  // no frame's pixel is here
  static constexpr RgbQuad kClearColour{0, 0, 0, 0};

  // Widens the held rectangle to take in the frame's area.
  void Cover(const GifFrame& frame);
  std::size_t At(std::uint32_t x, std::uint32_t y) const { return std::size_t{y - top_} * width_ + (x - left_); }
  bool CoversScreen() const { return width_ == screenWidth_ && height_ == screenHeight_; }
  void SwitchToColours();
  // The index that cleared pixels take when the screen can stay in palette indices.
  bool IndexForClear(int transparent, int& fill) const;
  bool WriteIndices(int transparent, int fill, CxImage& image, std::string& error) const;
  bool WriteColours(CxImage& image, std::string& error) const;
  RgbQuad BackgroundColour() const;

  std::vector<RgbQuad> global_;
  int background_;
  std::uint32_t screenWidth_ = 0, screenHeight_ = 0;
  std::uint32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // the held rectangle
  bool anyDrawn_ = false;
  bool inColours_ = false;
  bool usesTransparency_ = false;
  int firstTransparent_ = -1;
  unsigned maxIndex_ = 0;
  std::vector<RgbQuad> palette_;     // the one colour table while in indices
  std::vector<std::uint16_t> indices_;
  std::vector<RgbQuad> colours_;
  std::vector<std::uint16_t> savedIndices_;  // the area under a frame that restores it
  std::vector<RgbQuad> savedColours_;
};

}  // namespace imagekit
