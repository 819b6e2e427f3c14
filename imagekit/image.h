// One picture of the imaging kit: pixels, palette, alpha plane and what was read with it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "imagekit/image_format.h"

namespace imagekit {
struct DecodeRequest;
}

// A palette entry or a pixel colour; a = 255 is opaque.
struct RgbQuad {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};
inline constexpr RgbQuad kOpaqueWhite{255, 255, 255, 255};

// Rows are stored top row first, packed (1, 4, 8 bits per pixel index the palette, most
// significant bits first; 24 bits per pixel hold R, G, B). The alpha plane, when present, is
// one byte a pixel in the same order.
class CxImage {
 public:
  static constexpr std::uint16_t kDefaultDpi = 96;
  static constexpr std::uint8_t kDefaultJpegQuality = 90;

  CxImage() = default;
  CxImage(const CxImage&) = default;
  CxImage& operator=(const CxImage&) = default;
  CxImage(CxImage&&) noexcept = default;
  CxImage& operator=(CxImage&&) noexcept = default;

  // Makes a zeroed picture with a grey (or black and white) palette for 1, 4 and 8 bits
  // per pixel; false with the last error set for other depths or a refused size.
  bool Create(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel);
  // Makes a 24-bit picture that takes over `rgb` (width x height x 3 bytes, rows top first)
  // without copying it; false, leaving `rgb` alone, for a refused size or a wrong length.
  bool CreateFromRgb(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>&& rgb);
  // Drops pixels, palette and alpha; the options and the source path stay.
  void Destroy();
  // Destroy, with reason kept as the last error; false, for a failed load to return.
  bool FailWith(std::string reason) {
    Destroy();
    SetLastError(std::move(reason));
    return false;
  }
  bool IsValid() const { return !pixels_.empty(); }

  std::uint32_t GetWidth() const { return width_; }
  std::uint32_t GetHeight() const { return height_; }
  unsigned GetBpp() const { return bpp_; }
  std::size_t GetRowBytes() const { return rowBytes_; }
  std::uint8_t* GetRow(std::uint32_t y) { return pixels_.data() + y * rowBytes_; }
  const std::uint8_t* GetRow(std::uint32_t y) const { return pixels_.data() + y * rowBytes_; }

  // Palette of 2^bpp entries for 1, 4 and 8 bits per pixel; empty for 24.
  const std::vector<RgbQuad>& GetPalette() const { return palette_; }
  void SetPalette(std::span<const RgbQuad> colours);
  void SetGrayPalette();
  // True for an 8-bit picture whose palette is the grey ramp 0..255, all opaque.
  bool IsGrayScale() const;
  int GetTransIndex() const { return transIndex_; }
  void SetTransIndex(int index) { transIndex_ = index; }

  bool AlphaIsValid() const { return !alpha_.empty(); }
  // Makes an opaque alpha plane when there is none.
  void AlphaCreate();
  void AlphaDelete() { alpha_.clear(); }
  std::uint8_t* GetAlphaRow(std::uint32_t y) { return alpha_.data() + std::size_t{y} * width_; }
  const std::uint8_t* GetAlphaRow(std::uint32_t y) const { return alpha_.data() + std::size_t{y} * width_; }

  std::uint8_t GetPixelIndex(std::uint32_t x, std::uint32_t y) const;
  void SetPixelIndex(std::uint32_t x, std::uint32_t y, std::uint8_t index);
  // Colour with its opacity from the alpha plane, the palette entry or the transparent index.
  RgbQuad GetPixelColor(std::uint32_t x, std::uint32_t y) const;
  // Sets a 24-bit pixel (and its alpha when there is a plane); on paletted pictures the
  // nearest palette entry.
  void SetPixelColor(std::uint32_t x, std::uint32_t y, RgbQuad colour);
  // Row y as R, G, B bytes (3 x width) and as opacity bytes (width).
  void GetRgbRow(std::uint32_t y, std::uint8_t* rgb) const;
  void GetOpacityRow(std::uint32_t y, std::uint8_t* opacity) const;
  // True when some pixel can be less than opaque (alpha plane, palette alpha, transparent index).
  bool HasTransparency() const;
  // Index of the palette entry nearest to a colour.
  std::uint8_t NearestIndex(RgbQuad colour) const;

  ImageFormat GetType() const { return type_; }
  void SetType(ImageFormat type) { type_ = type; }
  std::uint16_t GetXDPI() const { return xDpi_; }
  std::uint16_t GetYDPI() const { return yDpi_; }
  void SetXDPI(std::uint16_t dpi) { xDpi_ = dpi; }
  void SetYDPI(std::uint16_t dpi) { yDpi_ = dpi; }
  std::uint8_t GetJpegQuality() const { return jpegQuality_; }
  void SetJpegQuality(std::uint8_t quality) { jpegQuality_ = quality; }
  // JPEG decode at 1/scale of the size: 1, 2, 4 or 8 (others decode at full size).
  std::uint8_t GetJpegScale() const { return jpegScale_; }
  void SetJpegScale(std::uint8_t scale) { jpegScale_ = scale; }
  std::uint32_t GetCodecOption(ImageFormat format) const;
  void SetCodecOption(std::uint32_t option, ImageFormat format);
  int GetNumFrames() const { return frameCount_; }
  void SetNumFrames(int count) { frameCount_ = count; }
  // Frame that the next decode reads (0 is the first).
  int GetFrame() const { return frame_; }
  void SetFrame(int frame) { frame_ = frame; }
  // How long the frame shows in an animation, in hundredths of a second (0 when not given).
  std::uint16_t GetFrameDelay() const { return frameDelay_; }
  void SetFrameDelay(std::uint16_t hundredths) { frameDelay_ = hundredths; }
  std::int32_t GetExifOrientation() const { return exifOrientation_; }
  void SetExifOrientation(std::int32_t orientation) { exifOrientation_ = orientation; }
  const std::filesystem::path& GetSourcePath() const { return sourcePath_; }
  void SetSourcePath(const std::filesystem::path& path) { sourcePath_ = path; }
  const std::string& GetLastError() const { return lastError_; }
  void SetLastError(std::string text) { lastError_ = std::move(text); }

  // Copies the picture, its information and the EXIF orientation; not the source path.
  void Copy(const CxImage& source);
  // Takes over the source's pixels and picture information and leaves it empty; the source
  // path and EXIF orientation of this object stay.
  void Transfer(CxImage& source);

  // Records the path, then decodes the file as DecodeAsOrAny does (imagekit/image_io.cpp).
  bool Load(const std::filesystem::path& path, ImageFormat format);
  // Decodes bytes with one format code (0 tries every format).
  bool Decode(std::span<const std::uint8_t> data, ImageFormat format);
  // Decodes with the format code; code 0, or a failure with another code that did not find
  // the file cut or damaged, tries every format. A failure keeps the code's own error.
  bool DecodeAsOrAny(std::span<const std::uint8_t> data, ImageFormat format);
  bool Save(const std::filesystem::path& path, ImageFormat format);
  // Encodes into `out`; false with the last error set when the format cannot be written.
  bool Encode(std::vector<std::uint8_t>& out, ImageFormat format);

 private:
  bool DecodeOne(std::span<const std::uint8_t> data, ImageFormat format, bool takeOrientation, std::string& error);
  // Size, depth and picture information, without the pixel buffers.
  void CopyInfo(const CxImage& source);

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  unsigned bpp_ = 0;
  std::size_t rowBytes_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<RgbQuad> palette_;
  std::vector<std::uint8_t> alpha_;
  int transIndex_ = -1;

  ImageFormat type_ = imagekit::kFormatUnknown;
  std::uint16_t xDpi_ = kDefaultDpi;
  std::uint16_t yDpi_ = kDefaultDpi;
  std::uint8_t jpegQuality_ = kDefaultJpegQuality;
  std::uint8_t jpegScale_ = 1;
  std::array<std::uint32_t, 20> codecOptions_{};
  int frameCount_ = 0;
  int frame_ = 0;
  std::uint16_t frameDelay_ = 0;
  std::int32_t exifOrientation_ = 1;
  std::filesystem::path sourcePath_;
  std::string lastError_;
};
