/*
 * Streams a JPEG file's rows at a reduced scale through the RowSource interface.
 * OpenScaledJpegRows opens the file and builds a JpegScaledRows that owns the handle. It then
 * calls Start, which reads the header and starts libjpeg's decode. Each later ReadRow decodes one
 * row into the caller's buffer. Both steps call libjpeg only inside their own setjmp frame
 * (StartGuarded, ReadGuarded), and both frames share errors_ with the decoder's error manager.
 * Only grey, RGB and YCbCr files are accepted; any other colour space makes Start return false and
 * the opener return null.
 */
#include "imagekit/formats/jpeg/jpeg_scaled_rows.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "imagekit/file_bytes.h"
#include "imagekit/formats/jpeg/jpeg_read_checks.h"

namespace imagekit {
namespace {

class JpegScaledRows final : public RowSource {
 public:
  explicit JpegScaledRows(FileHandle file) : file_(std::move(file)) {
    decoder_.err = UseJpegErrorManager(errors_, true);
  }
  ~JpegScaledRows() override {
    // created_ guards the destroy, so a failure before jpeg_create_decompress leaves nothing to
    // free.
    if (created_) jpeg_destroy_decompress(&decoder_);
  }

  // Reads the header and starts the decode; false when the file is not to be read so.
  bool Start(std::uint64_t fileBytes, const JpegScaleFor& scaleFor) {
    // A failed header read and a colour space that cannot be streamed are both refused. info_ is
    // filled only for accepted files: it holds the full header size, while Width and Height report
    // the scaled output size.
    if (!StartGuarded(fileBytes, scaleFor) || !streamable_) return false;
    info_.type = kFormatJpeg;
    info_.fullWidth = decoder_.image_width;
    info_.fullHeight = decoder_.image_height;
    info_.xDpi = JpegDensityToDpi(decoder_.density_unit, decoder_.X_density);
    info_.yDpi = JpegDensityToDpi(decoder_.density_unit, decoder_.Y_density);
    return true;
  }

  std::uint32_t Width() const override { return decoder_.output_width; }
  std::uint32_t Height() const override { return decoder_.output_height; }
  unsigned Channels() const override { return static_cast<unsigned>(decoder_.output_components); }
  bool HasAlpha() const override { return false; }
  const RowPictureInfo& Info() const override { return info_; }
  const std::string& Error() const override { return error_; }

  bool ReadRow(std::uint8_t* colour, std::uint8_t*) override {
    // Once a read has failed, every later call fails with the same message and does not touch
    // libjpeg again.
    if (!error_.empty()) return false;
    if (ReadGuarded(colour)) return true;
    // libjpeg's file source takes a refused read for the end of the data.
    error_ = std::ferror(file_.get()) ? std::string("JPEG: cannot read the file: ") + std::strerror(errno)
                                      : JpegReadError(errors_);
    return false;
  }

 private:
  // Every libjpeg call runs in a frame that holds no object with a destructor.
  bool StartGuarded(std::uint64_t fileBytes, const JpegScaleFor& scaleFor) {
    if (setjmp(errors_.jump)) return false;
    jpeg_create_decompress(&decoder_);
    created_ = true;
    InstallScanLimit(decoder_, limit_);
    jpeg_stdio_src(&decoder_, file_.get());
    jpeg_save_markers(&decoder_, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&decoder_, TRUE);
    if (!CheckJpegHeader(decoder_, fileBytes, error_)) return false;
    const J_COLOR_SPACE space = decoder_.jpeg_color_space;
    // CMYK and YCCK leave streamable_ false, so Start refuses them before any decode is started.
    streamable_ = space == JCS_GRAYSCALE || space == JCS_RGB || space == JCS_YCbCr;
    if (!streamable_) return true;
    decoder_.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    const unsigned scale = scaleFor(decoder_.image_width, decoder_.image_height);
    decoder_.scale_num = 1;
    // Any other value from scaleFor is taken as 1; for example, 3 decodes at full size.
    decoder_.scale_denom = scale == 2 || scale == 4 || scale == 8 ? scale : 1;
    jpeg_start_decompress(&decoder_);
    // The saved markers are freed when decompression finishes.
    info_.exifOrientation = JpegExifOrientation(&decoder_);
    return true;
  }

  bool ReadGuarded(std::uint8_t* colour) {
    if (setjmp(errors_.jump)) return false;
    if (decoder_.output_scanline >= decoder_.output_height) {
      // Reading past the last row is refused with a message written into errors_, which ReadRow
      // then reports.
      std::snprintf(errors_.message, sizeof errors_.message, "no more rows");
      return false;
    }
    JSAMPROW row = colour;
    jpeg_read_scanlines(&decoder_, &row, 1);
    // The decode is finished as soon as the last row has been read.
    if (decoder_.output_scanline == decoder_.output_height) jpeg_finish_decompress(&decoder_);
    return true;
  }

  FileHandle file_;
  jpeg_decompress_struct decoder_{};
  JpegErrorManager errors_{};
  JpegScanLimit limit_{};
  bool created_ = false;
  bool streamable_ = false;
  RowPictureInfo info_;
  std::string error_;
};

}  // namespace

std::unique_ptr<RowSource> OpenScaledJpegRows(const std::filesystem::path& path, const JpegScaleFor& scaleFor) {
  std::uint64_t bytes = 0;
  FileHandle file = OpenFileForSteps(path, bytes);
  if (!file) return nullptr;
  auto rows = std::make_unique<JpegScaledRows>(std::move(file));
  // When Start refuses, the unique_ptr destroys the decoder and closes the file handle on the way
  // out.
  if (!rows->Start(bytes, scaleFor)) return nullptr;
  return rows;
}

}  // namespace imagekit
