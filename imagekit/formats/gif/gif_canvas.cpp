#include "imagekit/formats/gif/gif_canvas.h"

#include <algorithm>

#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

RgbQuad PaletteColour(const std::vector<RgbQuad>& palette, unsigned index) {
  return index < palette.size() ? palette[index] : RgbQuad{};
}

// Copies the rows of a width x height plane into a larger one, the rest left as it was.
template <typename T>
void CopyInto(const std::vector<T>& from, std::uint32_t width, std::uint32_t height, std::vector<T>& to,
              std::uint32_t toWidth) {
  for (std::uint32_t y = 0; y < height; ++y)
    std::copy_n(from.begin() + std::size_t{y} * width, width, to.begin() + std::size_t{y} * toWidth);
}

template <typename T>
void SaveArea(const std::vector<T>& plane, std::uint32_t planeWidth, const GifFrame& frame, std::vector<T>& saved) {
  saved.resize(std::size_t{frame.width} * frame.height);
  for (std::uint32_t y = 0; y < frame.height; ++y)
    std::copy_n(plane.begin() + (std::size_t{frame.top} + y) * planeWidth + frame.left, frame.width,
                saved.begin() + std::size_t{y} * frame.width);
}

template <typename T>
void RestoreArea(const std::vector<T>& saved, const GifFrame& frame, std::vector<T>& plane, std::uint32_t planeWidth) {
  if (saved.size() != std::size_t{frame.width} * frame.height) return;
  for (std::uint32_t y = 0; y < frame.height; ++y)
    std::copy_n(saved.begin() + std::size_t{y} * frame.width, frame.width,
                plane.begin() + (std::size_t{frame.top} + y) * planeWidth + frame.left);
}

template <typename T>
void FillArea(const GifFrame& frame, T value, std::vector<T>& plane, std::uint32_t planeWidth) {
  for (std::uint32_t y = 0; y < frame.height; ++y)
    std::fill_n(plane.begin() + (std::size_t{frame.top} + y) * planeWidth + frame.left, frame.width, value);
}

unsigned DepthFor(std::size_t colours) { return colours <= 2 ? 1 : colours <= 16 ? 4 : 8; }

}  // namespace

bool GifCanvas::Fit(std::uint64_t width, std::uint64_t height, std::string& error) {
  width = std::max<std::uint64_t>(width, wantedWidth_);
  height = std::max<std::uint64_t>(height, wantedHeight_);
  if (width == wantedWidth_ && height == wantedHeight_) return true;
  if (!CheckImageSize(width, height, error)) return false;
  wantedWidth_ = static_cast<std::uint32_t>(width);
  wantedHeight_ = static_cast<std::uint32_t>(height);
  return true;
}

void GifCanvas::Grow() {
  if (width_ == wantedWidth_ && height_ == wantedHeight_) return;
  if (inColours_) {
    std::vector<RgbQuad> grown(std::size_t{wantedWidth_} * wantedHeight_, kClearColour);
    CopyInto(colours_, width_, height_, grown, wantedWidth_);
    colours_ = std::move(grown);
  } else {
    std::vector<std::uint16_t> grown(std::size_t{wantedWidth_} * wantedHeight_, kClearIndex);
    CopyInto(indices_, width_, height_, grown, wantedWidth_);
    indices_ = std::move(grown);
  }
  width_ = wantedWidth_;
  height_ = wantedHeight_;
}

void GifCanvas::SwitchToColours() {
  colours_.resize(indices_.size());
  for (std::size_t at = 0; at < indices_.size(); ++at)
    colours_[at] = indices_[at] == kClearIndex ? kClearColour : PaletteColour(palette_, indices_[at]);
  indices_ = {};
  inColours_ = true;
}

void GifCanvas::Draw(const GifFrame& frame) {
  Grow();
  if (std::uint64_t{frame.left} + frame.width > width_ || std::uint64_t{frame.top} + frame.height > height_ ||
      frame.indices.size() != std::size_t{frame.width} * frame.height)
    return;
  if (!anyDrawn_) {
    palette_ = frame.palette;
    anyDrawn_ = true;
  } else if (!inColours_ && frame.palette != palette_) {
    SwitchToColours();
  }
  if (frame.transparent >= 0) {
    usesTransparency_ = true;
    if (firstTransparent_ < 0) firstTransparent_ = frame.transparent;
  }
  if (frame.disposal == 3) {
    if (inColours_) SaveArea(colours_, width_, frame, savedColours_);
    else SaveArea(indices_, width_, frame, savedIndices_);
  }
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* source = frame.indices.data() + std::size_t{y} * frame.width;
    const std::size_t row = (std::size_t{frame.top} + y) * width_ + frame.left;
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      if (source[x] == frame.transparent) continue;
      if (inColours_) {
        colours_[row + x] = PaletteColour(frame.palette, source[x]);
      } else {
        indices_[row + x] = source[x];
        maxIndex_ = std::max<unsigned>(maxIndex_, source[x]);
      }
    }
  }
}

void GifCanvas::Dispose(const GifFrame& frame) {
  if (std::uint64_t{frame.left} + frame.width > width_ || std::uint64_t{frame.top} + frame.height > height_) return;
  if (frame.disposal == 2) {
    if (inColours_) FillArea(frame, kClearColour, colours_, width_);
    else FillArea(frame, kClearIndex, indices_, width_);
  } else if (frame.disposal == 3) {
    if (inColours_) RestoreArea(savedColours_, frame, colours_, width_);
    else RestoreArea(savedIndices_, frame, indices_, width_);
  }
}

RgbQuad GifCanvas::BackgroundColour() const {
  return background_ >= 0 ? PaletteColour(global_, static_cast<unsigned>(background_)) : RgbQuad{};
}

bool GifCanvas::IndexForClear(int transparent, int& fill) const {
  // One pass: whether some pixel is clear, and whether an earlier frame drew the transparent
  // index as an opaque colour (then the index cannot stand for transparency).
  bool anyClear = false, transparentDrawn = false;
  const auto transparentIndex = static_cast<std::uint16_t>(transparent);
  for (const std::uint16_t index : indices_) {
    anyClear |= index == kClearIndex;
    transparentDrawn |= index == transparentIndex;
  }
  if (transparent >= 0 && transparentDrawn) return false;
  fill = transparent;
  if (anyClear && !usesTransparency_) {
    // The background colour is an index of the global table.
    if (palette_ != global_ || background_ < 0 || background_ > 255) return false;
    fill = background_;
  }
  return true;
}

bool GifCanvas::WriteIndices(int transparent, int fill, CxImage& image, std::string& error) const {
  const unsigned largest = std::max({maxIndex_, static_cast<unsigned>(std::max(transparent, 0)),
                                     static_cast<unsigned>(std::max(fill, 0))});
  const unsigned depth = DepthFor(std::max<std::size_t>(palette_.size(), std::size_t{largest} + 1));
  if (!image.Create(width_, height_, depth)) {
    error = image.GetLastError();
    return false;
  }
  std::vector<RgbQuad> palette = palette_;
  palette.resize(std::size_t{1} << depth, RgbQuad{});
  for (RgbQuad& colour : palette) colour.a = 255;
  image.SetPalette(palette);
  image.SetTransIndex(transparent);
  const auto fillIndex = static_cast<std::uint8_t>(std::max(fill, 0));
  const unsigned perByte = 8 / depth;
  for (std::uint32_t y = 0; y < height_; ++y) {
    const std::uint16_t* in = indices_.data() + std::size_t{y} * width_;
    std::uint8_t* out = image.GetRow(y);
    // Indices are packed most significant bits first; Create left the row zeroed.
    for (std::uint32_t x = 0; x < width_; ++x) {
      const unsigned index = in[x] == kClearIndex ? fillIndex : in[x];
      const unsigned shift = depth * (perByte - 1 - x % perByte);
      out[x / perByte] = static_cast<std::uint8_t>(out[x / perByte] | index << shift);
    }
  }
  return true;
}

bool GifCanvas::WriteColours(CxImage& image, std::string& error) const {
  if (!image.Create(width_, height_, 24)) {
    error = image.GetLastError();
    return false;
  }
  const bool clearIsTransparent = usesTransparency_;
  if (clearIsTransparent) image.AlphaCreate();
  const RgbQuad background = BackgroundColour();
  for (std::uint32_t y = 0; y < height_; ++y) {
    const RgbQuad* source = colours_.data() + std::size_t{y} * width_;
    std::uint8_t* rgb = image.GetRow(y);
    std::uint8_t* alpha = clearIsTransparent ? image.GetAlphaRow(y) : nullptr;
    for (std::uint32_t x = 0; x < width_; ++x) {
      const bool clear = source[x].a == 0;
      const RgbQuad colour = clear && !clearIsTransparent ? background : source[x];
      rgb[3 * x] = colour.r, rgb[3 * x + 1] = colour.g, rgb[3 * x + 2] = colour.b;
      if (alpha != nullptr) alpha[x] = clear ? 0 : 255;
    }
  }
  return true;
}

bool GifCanvas::ToImage(const GifFrame& last, CxImage& image, std::string& error) {
  Grow();
  const int transparent = last.transparent >= 0 ? last.transparent : firstTransparent_;
  int fill = -1;
  if (!inColours_ && IndexForClear(transparent, fill)) return WriteIndices(transparent, fill, image, error);
  if (!inColours_) SwitchToColours();
  return WriteColours(image, error);
}

}  // namespace imagekit
