/*
 * Composes GIF frames onto a logical screen and turns the result into one picture. Pixels are kept
 * as palette indices while every frame shares the first frame's palette. The first frame with a
 * different palette switches the plane, one way only, to RGBA colours. Only the union rectangle of
 * drawn frames is stored, and anything outside it counts as clear. Fit sizes the screen before
 * Draw. Dispose must follow the Draw of the same frame, because disposal 3 restores what that Draw
 * saved. ToImage then writes a paletted picture when clear and transparent pixels fit in one
 * index, and RGB otherwise.
 */
#include "imagekit/formats/gif/gif_canvas.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

// An index past the table gives a default colour instead of reading out of bounds.
RgbQuad PaletteColour(const std::vector<RgbQuad>& palette, unsigned index) {
  return index < palette.size() ? palette[index] : RgbQuad{};
}

// Runs `action(planeOffset, frameOffset, count)` for each row of the frame's area in a plane
// whose row `planeWidth` long starts at `first`.
template <typename Action>
void ForFrameRows(const GifFrame& frame, std::size_t first, std::uint32_t planeWidth, Action action) {
  for (std::uint32_t y = 0; y < frame.height; ++y)
    action(first + std::size_t{y} * planeWidth, std::size_t{y} * frame.width, std::size_t{frame.width});
}

// Two colours give 1 bit, up to 16 give 4 bits, and more give 8 bits. For example, 17 colours give
// 8.
unsigned DepthFor(std::size_t colours) { return colours <= 2 ? 1 : colours <= 16 ? 4 : 8; }

// One byte holding `index` in every pixel position of a row of `depth` bits per pixel.
std::uint8_t RepeatedIndex(unsigned index, unsigned depth) {
  // 4 bits with index 5 give 0x55. At 1 bit an odd index gives 0xFF and an even one 0.
  return depth == 8 ? static_cast<std::uint8_t>(index) : depth == 4 ? static_cast<std::uint8_t>(index << 4 | index)
                                                                    : (index & 1) ? 0xFF : 0;
}

}  // namespace

// The screen only grows. Unchanged dimensions return before CheckImageSize is consulted.
bool GifCanvas::Fit(std::uint64_t width, std::uint64_t height, std::string& error) {
  width = std::max<std::uint64_t>(width, screenWidth_);
  height = std::max<std::uint64_t>(height, screenHeight_);
  if (width == screenWidth_ && height == screenHeight_) return true;
  if (!CheckImageSize(width, height, error)) return false;
  screenWidth_ = static_cast<std::uint32_t>(width);
  screenHeight_ = static_cast<std::uint32_t>(height);
  return true;
}

// Grows the stored rectangle to the bounding box of itself and the frame. With 5×5 at (10,10) and
// a 4×4 frame at (8,12), the new box is 7×6 at (8,10). Old rows are copied in at shift 2, and new
// pixels start clear.
void GifCanvas::Cover(const GifFrame& frame) {
  const bool empty = width_ == 0 || height_ == 0;
  const std::uint32_t left = empty ? frame.left : std::min(left_, frame.left);
  const std::uint32_t top = empty ? frame.top : std::min(top_, frame.top);
  const std::uint32_t right = std::max(empty ? 0 : left_ + width_, frame.left + frame.width);
  const std::uint32_t bottom = std::max(empty ? 0 : top_ + height_, frame.top + frame.height);
  if (!empty && left == left_ && top == top_ && right - left == width_ && bottom - top == height_) return;
  const std::uint32_t width = right - left, height = bottom - top;
  const std::size_t shift = std::size_t{top_ - top} * width + (left_ - left);
  auto widen = [&](auto& plane, auto clear) {
    std::remove_reference_t<decltype(plane)> grown(std::size_t{width} * height, clear);
    for (std::uint32_t y = 0; y < height_; ++y)
      std::copy_n(plane.begin() + std::size_t{y} * width_, width_, grown.begin() + shift + std::size_t{y} * width);
    plane = std::move(grown);
  };
  // Only the plane in use is widened. The other one stays empty.
  if (inColours_) widen(colours_, kClearColour);
  else widen(indices_, kClearIndex);
  left_ = left, top_ = top, width_ = width, height_ = height;
}

// Maps each index through the shared palette and turns clear indices into the clear colour, then
// frees the index plane.
void GifCanvas::SwitchToColours() {
  colours_.resize(indices_.size());
  for (std::size_t at = 0; at < indices_.size(); ++at)
    colours_[at] = indices_[at] == kClearIndex ? kClearColour : PaletteColour(palette_, indices_[at]);
  indices_ = {};
  inColours_ = true;
}

void GifCanvas::Draw(const GifFrame& frame) {
  // Frames that leave the screen or whose index count is not width × height are skipped silently.
  if (std::uint64_t{frame.left} + frame.width > screenWidth_ ||
      std::uint64_t{frame.top} + frame.height > screenHeight_ ||
      frame.indices.size() != std::size_t{frame.width} * frame.height || frame.indices.empty())
    return;
  // The first drawn frame's palette becomes the shared one that indices refer to.
  if (!anyDrawn_) {
    palette_ = frame.palette;
    anyDrawn_ = true;
  } else if (!inColours_ && frame.palette != palette_) {
    // The switch happens before drawing, so earlier pixels keep the colours of their own palette.
    SwitchToColours();
  }
  Cover(frame);
  if (frame.transparent >= 0) {
    usesTransparency_ = true;
    if (firstTransparent_ < 0) firstTransparent_ = frame.transparent;
  }
  const std::size_t first = At(frame.left, frame.top);
  // Disposal 3 saves the frame's area before drawing so Dispose can put it back. The saved rows
  // are stored back to back.
  if (frame.disposal == 3) {
    savedIndices_.clear(), savedColours_.clear();
    ForFrameRows(frame, first, width_, [&](std::size_t plane, std::size_t, std::size_t count) {
      if (inColours_) savedColours_.insert(savedColours_.end(), colours_.begin() + plane, colours_.begin() + plane + count);
      else savedIndices_.insert(savedIndices_.end(), indices_.begin() + plane, indices_.begin() + plane + count);
    });
  }
  ForFrameRows(frame, first, width_, [&](std::size_t plane, std::size_t source, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) {
      const std::uint8_t index = frame.indices[source + x];
      // Transparent pixels leave what lies beneath.
      if (index == frame.transparent) continue;
      if (inColours_) {
        colours_[plane + x] = PaletteColour(frame.palette, index);
      } else {
        indices_[plane + x] = index;
        // The largest drawn index later decides the output depth.
        maxIndex_ = std::max<unsigned>(maxIndex_, index);
      }
    }
  });
}

void GifCanvas::Dispose(const GifFrame& frame) {
  // Disposal 2 clears the frame's area and 3 restores it. A frame outside the stored rectangle is
  // left alone.
  if (frame.disposal != 2 && frame.disposal != 3) return;
  if (frame.left < left_ || frame.top < top_ || frame.left + frame.width > left_ + width_ ||
      frame.top + frame.height > top_ + height_)
    return;
  const bool restore = frame.disposal == 3;
  // A saved area that does not match the frame's size, or that is empty after a switch to colours,
  // makes this a no-op.
  if (restore && (inColours_ ? savedColours_.size() : savedIndices_.size()) != std::size_t{frame.width} * frame.height)
    return;
  ForFrameRows(frame, At(frame.left, frame.top), width_, [&](std::size_t plane, std::size_t saved, std::size_t count) {
    if (inColours_ && restore) std::copy_n(savedColours_.begin() + saved, count, colours_.begin() + plane);
    else if (inColours_) std::fill_n(colours_.begin() + plane, count, kClearColour);
    else if (restore) std::copy_n(savedIndices_.begin() + saved, count, indices_.begin() + plane);
    else std::fill_n(indices_.begin() + plane, count, kClearIndex);
  });
}

RgbQuad GifCanvas::BackgroundColour() const {
  // A negative background means none, which gives a default colour.
  return background_ >= 0 ? PaletteColour(global_, static_cast<unsigned>(background_)) : RgbQuad{};
}

// False means a paletted picture cannot show the result. Otherwise `fill` is the index that clear
// pixels get.
bool GifCanvas::IndexForClear(int transparent, int& fill) const {
  // One pass: whether some pixel is clear, and whether an earlier frame drew the transparent
  // index as an opaque colour (then the index cannot stand for transparency).
  bool anyClear = !CoversScreen(), transparentDrawn = false;
  const auto transparentIndex = static_cast<std::uint16_t>(transparent);
  for (const std::uint16_t index : indices_) {
    anyClear |= index == kClearIndex;
    transparentDrawn |= index == transparentIndex;
  }
  // If an earlier frame drew index 3 opaque and 3 is the transparent index, one index cannot mean
  // both.
  if (transparent >= 0 && transparentDrawn) return false;
  fill = transparent;
  // Without any transparency, clear pixels show the background colour.
  if (anyClear && !usesTransparency_) {
    // The background colour is an index of the global table.
    if (palette_ != global_ || background_ < 0 || background_ > 255) return false;
    fill = background_;
  }
  return true;
}

bool GifCanvas::WriteIndices(int transparent, int fill, CxImage& image, std::string& error) const {
  // The depth must hold the palette and every index written. For example, 4 colours with
  // transparent index 7 need 8 entries, which is 4 bits.
  const unsigned largest = std::max({maxIndex_, static_cast<unsigned>(std::max(transparent, 0)),
                                     static_cast<unsigned>(std::max(fill, 0))});
  const unsigned depth = DepthFor(std::max<std::size_t>(palette_.size(), std::size_t{largest} + 1));
  if (!image.Create(screenWidth_, screenHeight_, depth)) {
    error = image.GetLastError();
    return false;
  }
  std::vector<RgbQuad> palette = palette_;
  // The palette is padded to 2^depth entries, all opaque.
  palette.resize(std::size_t{1} << depth, RgbQuad{});
  for (RgbQuad& colour : palette) colour.a = 255;
  image.SetPalette(palette);
  image.SetTransIndex(transparent);
  const auto fillIndex = static_cast<unsigned>(std::max(fill, 0));
  const std::uint8_t fillByte = RepeatedIndex(fillIndex, depth);
  // The whole screen is filled first, so pixels outside the stored rectangle get the fill index,
  // or 0 when there is none.
  for (std::uint32_t y = 0; y < screenHeight_; ++y) std::memset(image.GetRow(y), fillByte, image.GetRowBytes());
  // Indices are packed most significant bits first.
  const unsigned perByte = 8 / depth, mask = (1u << depth) - 1;
  for (std::uint32_t y = 0; y < height_; ++y) {
    const std::uint16_t* in = indices_.data() + std::size_t{y} * width_;
    std::uint8_t* out = image.GetRow(top_ + y);
    for (std::uint32_t i = 0; i < width_; ++i) {
      const std::uint32_t x = left_ + i;
      const unsigned index = in[i] == kClearIndex ? fillIndex : in[i];
      // At 4 bits x=3 gives shift 4×(2−1−1) = 0, the low nibble.
      const unsigned shift = depth * (perByte - 1 - x % perByte);
      out[x / perByte] = static_cast<std::uint8_t>((out[x / perByte] & ~(mask << shift)) | index << shift);
    }
  }
  return true;
}

bool GifCanvas::WriteColours(CxImage& image, std::string& error) const {
  if (!image.Create(screenWidth_, screenHeight_, 24)) {
    error = image.GetLastError();
    return false;
  }
  // Any transparency makes clear pixels transparent black with alpha. Otherwise they take the
  // opaque background colour.
  const bool clearIsTransparent = usesTransparency_;
  const RgbQuad clear = clearIsTransparent ? kClearColour : BackgroundColour();
  std::vector<std::uint8_t> clearRow(std::size_t{screenWidth_} * 3);
  for (std::size_t x = 0; x < screenWidth_; ++x)
    clearRow[3 * x] = clear.r, clearRow[3 * x + 1] = clear.g, clearRow[3 * x + 2] = clear.b;
  if (clearIsTransparent) image.AlphaCreate();
  for (std::uint32_t y = 0; y < screenHeight_; ++y) {
    std::memcpy(image.GetRow(y), clearRow.data(), clearRow.size());
    if (clearIsTransparent) std::memset(image.GetAlphaRow(y), 0, screenWidth_);
  }
  for (std::uint32_t y = 0; y < height_; ++y) {
    const RgbQuad* source = colours_.data() + std::size_t{y} * width_;
    std::uint8_t* rgb = image.GetRow(top_ + y) + std::size_t{left_} * 3;
    std::uint8_t* alpha = clearIsTransparent ? image.GetAlphaRow(top_ + y) + left_ : nullptr;
    for (std::uint32_t x = 0; x < width_; ++x) {
      // Pixels whose alpha byte is 0 are treated as clear.
      const RgbQuad colour = source[x].a == 0 ? clear : source[x];
      rgb[3 * x] = colour.r, rgb[3 * x + 1] = colour.g, rgb[3 * x + 2] = colour.b;
      if (alpha != nullptr) alpha[x] = source[x].a == 0 ? 0 : 255;
    }
  }
  return true;
}

bool GifCanvas::ToImage(const GifFrame& last, CxImage& image, std::string& error) {
  // Uses the last frame's transparent index, or else the first one any frame declared.
  const int transparent = last.transparent >= 0 ? last.transparent : firstTransparent_;
  int fill = -1;
  // Tries indexed output first and converts to colours only when IndexForClear refuses.
  if (!inColours_ && IndexForClear(transparent, fill)) return WriteIndices(transparent, fill, image, error);
  if (!inColours_) SwitchToColours();
  return WriteColours(image, error);
}

}  // namespace imagekit
