/*
 * Builds, resets and copies CxImage pictures. Create and CreateFromRgb check depth and size before
 * Destroy wipes the old state, so a refused call leaves the picture as it was. Copy and Transfer
 * share CopyInfo for size and picture information, and differ only in whether the buffers are
 * duplicated or moved.
 */
#include "imagekit/image.h"

#include <algorithm>
#include <utility>

#include "imagekit/image_limits.h"

bool CxImage::Create(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel) {
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) {
    lastError_ = "unsupported bits per pixel: " + std::to_string(bitsPerPixel);
    return false;
  }
  std::string error;
  if (!imagekit::CheckImageSize(width, height, error)) {
    lastError_ = error;
    return false;
  }
  Destroy();
  width_ = width;
  height_ = height;
  bpp_ = bitsPerPixel;
  // Rows are padded to whole bytes: width 5 at 4 bits gives (20 + 7) / 8 = 3 bytes a row.
  rowBytes_ = static_cast<std::size_t>(imagekit::PackedRowBytes(width, bitsPerPixel));
  pixels_.assign(rowBytes_ * height, 0);
  // Paletted pictures start with a grey ramp; a 24-bit picture keeps the empty palette Destroy
  // left.
  if (bpp_ <= 8) SetGrayPalette();
  return true;
}

bool CxImage::CreateFromRgb(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>&& rgb) {
  std::string error;
  if (!imagekit::CheckImageSize(width, height, error)) {
    lastError_ = error;
    return false;
  }
  if (rgb.size() != std::size_t{width} * height * 3) {
    lastError_ = "the pixels do not fill the picture";
    return false;
  }
  Destroy();
  width_ = width;
  height_ = height;
  bpp_ = 24;
  rowBytes_ = std::size_t{width} * 3;
  pixels_ = std::move(rgb);
  return true;
}

void CxImage::Destroy() {
  width_ = height_ = 0;
  bpp_ = 0;
  rowBytes_ = 0;
  pixels_.clear();
  // shrink_to_fit hands the memory back rather than only emptying the vector.
  pixels_.shrink_to_fit();
  palette_.clear();
  alpha_.clear();
  alpha_.shrink_to_fit();
  // -1 means no transparent index; a pixel index is 0..255, so it never matches.
  transIndex_ = -1;
}

void CxImage::SetPalette(std::span<const RgbQuad> colours) {
  if (bpp_ > 8) return;
  // The palette is always 2^bpp entries: missing colours become opaque black and extras are
  // dropped, so 20 colours at 4 bits keep the first 16.
  const std::size_t entries = std::size_t{1} << bpp_;
  palette_.assign(entries, RgbQuad{});
  std::copy_n(colours.begin(), std::min(entries, colours.size()), palette_.begin());
}

void CxImage::SetGrayPalette() {
  if (bpp_ > 8) return;
  const unsigned entries = 1u << bpp_;
  palette_.resize(entries);
  for (unsigned i = 0; i < entries; ++i) {
    // Levels spread evenly from 0 to 255: at 4 bits, entry 5 gets 5 x 255 / 15 = 85; at 1 bit,
    // black and white.
    const auto level = static_cast<std::uint8_t>(i * 255 / (entries - 1));
    palette_[i] = RgbQuad{level, level, level, 255};
  }
}

bool CxImage::IsGrayScale() const {
  if (bpp_ != 8 || palette_.size() != 256) return false;
  for (unsigned i = 0; i < 256; ++i) {
    if (palette_[i] != RgbQuad{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 255}) return false;
  }
  return true;
}

void CxImage::AlphaCreate() {
  // An existing plane is left untouched, so a repeated call does not reset opacities.
  if (IsValid() && alpha_.empty()) alpha_.assign(std::size_t{width_} * height_, 255);
}

std::uint32_t CxImage::GetCodecOption(ImageFormat format) const {
  // Format codes index codecOptions_; a negative or too large code reads as 0 and is ignored when
  // set.
  if (format < 0 || static_cast<std::size_t>(format) >= codecOptions_.size()) return 0;
  return codecOptions_[static_cast<std::size_t>(format)];
}

void CxImage::SetCodecOption(std::uint32_t option, ImageFormat format) {
  if (format < 0 || static_cast<std::size_t>(format) >= codecOptions_.size()) return;
  codecOptions_[static_cast<std::size_t>(format)] = option;
}

void CxImage::CopyInfo(const CxImage& source) {
  width_ = source.width_;
  height_ = source.height_;
  bpp_ = source.bpp_;
  rowBytes_ = source.rowBytes_;
  transIndex_ = source.transIndex_;
  type_ = source.type_;
  xDpi_ = source.xDpi_;
  yDpi_ = source.yDpi_;
  frameCount_ = source.frameCount_;
  frameDelay_ = source.frameDelay_;
}

void CxImage::Copy(const CxImage& source) {
  if (this == &source) return;
  CopyInfo(source);
  pixels_ = source.pixels_;
  palette_ = source.palette_;
  alpha_ = source.alpha_;
  jpegQuality_ = source.jpegQuality_;
  jpegScale_ = source.jpegScale_;
  codecOptions_ = source.codecOptions_;
  frame_ = source.frame_;
  exifOrientation_ = source.exifOrientation_;
  lastError_ = source.lastError_;
}

void CxImage::Transfer(CxImage& source) {
  if (this == &source) return;
  CopyInfo(source);
  pixels_ = std::move(source.pixels_);
  palette_ = std::move(source.palette_);
  alpha_ = std::move(source.alpha_);
  source.Destroy();
}
