/*
 * Opens a PNG file for reading one row at a time, without holding the whole picture in memory.
 * OpenPngRows creates a PngRows object and calls Start, which reads the header and refuses every
 * shape except plain non-interlaced 8- or 16-bit grey or RGB, with or without alpha and without
 * tRNS. After that, each call to ReadRow yields the next row from top to bottom. Alpha rows go
 * through one interleaved buffer and are split into the caller's colour and alpha rows. Each
 * libpng call runs in a guarded member function that holds no destructible objects, and the first
 * failure sticks.
 */
#include "imagekit/formats/png/png_rows.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "imagekit/file_bytes.h"
#include "imagekit/formats/png/png_errors.h"
#include "imagekit/image_limits.h"
#include "imagekit/resolution.h"

namespace imagekit {
namespace {

void ReadFromFile(png_structp png, png_bytep out, png_size_t count) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  // A read the system refused keeps its reason; only the end of the file means it is cut.
  if (std::fread(out, 1, count, file) != count) {
    png_error(png, std::ferror(file) ? std::strerror(errno) : kPngDataEnded);
  }
}

class PngRows final : public RowSource {
 public:
  explicit PngRows(FileHandle file) : file_(std::move(file)) {}
  // Releases the libpng structs made by Start, including when Start failed partway.
  ~PngRows() override { png_destroy_read_struct(&png_, &info_, nullptr); }

  // Reads the header; false when the file is not to be read so.
  bool Start() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error_, KeepPngError, IgnorePngWarning);
    info_ = png_ != nullptr ? png_create_info_struct(png_) : nullptr;
    return info_ != nullptr && StartGuarded();
  }

  std::uint32_t Width() const override { return picture_.fullWidth; }
  std::uint32_t Height() const override { return picture_.fullHeight; }
  unsigned Channels() const override { return colours_; }
  bool HasAlpha() const override { return alpha_; }
  const RowPictureInfo& Info() const override { return picture_; }
  const std::string& Error() const override { return error_; }

  bool ReadRow(std::uint8_t* colour, std::uint8_t* alpha) override {
    if (failed_) return false;
    // Without alpha, libpng fills the caller's colour row directly; with alpha, it fills
    // interleaved_ first.
    if (ReadGuarded(alpha_ ? interleaved_.data() : colour)) {
      if (alpha_) SplitAlpha(colour, alpha);
      return true;
    }
    // After a longjmp, libpng's reading state cannot go on, so every later call returns false at
    // once.
    failed_ = true;
    // Replaces libpng's own words with the reader's message for the same failure.
    error_ = PngReadError(error_);
    return false;
  }

 private:
  // Every libpng call runs in a frame that holds no object with a destructor.
  bool StartGuarded() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, file_.get(), ReadFromFile);
    SetPngReadLimits(png_);
    png_read_info(png_, info_);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png_, info_, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (!CheckImageSize(width, height, error_)) return false;
    const bool plain = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                       colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    // A refused shape leaves error_ empty and makes OpenPngRows return null.
    if (!plain || bitDepth < 8 || interlace != PNG_INTERLACE_NONE || png_get_valid(png_, info_, PNG_INFO_tRNS) != 0) {
      return false;
    }
    if (bitDepth == 16) png_set_scale_16(png_);
    png_read_update_info(png_, info_);
    const unsigned channels = png_get_channels(png_, info_);
    alpha_ = channels == 2 || channels == 4;
    // Colour channels only: 1 for grey, 3 for RGB. The alpha channel is counted separately.
    colours_ = alpha_ ? channels - 1 : channels;
    // Sized to one scaled row, for example width × 4 bytes for RGBA.
    if (alpha_) interleaved_.resize(png_get_rowbytes(png_, info_));
    picture_.type = kFormatPng;
    picture_.fullWidth = width;
    picture_.fullHeight = height;
    png_uint_32 xPpu = 0, yPpu = 0;
    int unit = 0;
    if (png_get_pHYs(png_, info_, &xPpu, &yPpu, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
      picture_.xDpi = DpiFromPixelsPerMetre(xPpu);
      picture_.yDpi = DpiFromPixelsPerMetre(yPpu);
    }
    return true;
  }

  bool ReadGuarded(std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_row(png_, row, nullptr);
    return true;
  }

  void SplitAlpha(std::uint8_t* colour, std::uint8_t* alpha) const {
    const std::uint8_t* in = interleaved_.data();
    // Each interleaved pixel is its colour samples followed by one alpha byte. Colour goes to
    // consecutive bytes of `colour`, and alpha goes to alpha[x].
    for (std::uint32_t x = 0; x < picture_.fullWidth; ++x) {
      for (unsigned c = 0; c < colours_; ++c) *colour++ = *in++;
      alpha[x] = *in++;
    }
  }

  FileHandle file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  unsigned colours_ = 3;
  bool alpha_ = false;
  bool failed_ = false;
  std::vector<std::uint8_t> interleaved_;
  RowPictureInfo picture_;
  std::string error_;
};

}  // namespace

std::unique_ptr<RowSource> OpenPngRows(const std::filesystem::path& path) {
  std::uint64_t bytes = 0;
  FileHandle file = OpenFileForSteps(path, bytes);
  if (!file) return nullptr;
  auto rows = std::make_unique<PngRows>(std::move(file));
  // Returning null destroys the object together with its libpng structs and file handle.
  if (!rows->Start()) return nullptr;
  return rows;
}

}  // namespace imagekit
