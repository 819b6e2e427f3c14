// Loading, decoding, saving and encoding of CxImage through the format registry.
#include <utility>

#include "imagekit/cut_file.h"
#include "imagekit/file_bytes.h"
#include "imagekit/format_registry.h"
#include "imagekit/image.h"

namespace {

// Also the last error when no format accepts the bytes.
constexpr const char* kUnknownFormat = "Decode: Unknown or wrong format";

}  // namespace

bool CxImage::DecodeOne(std::span<const std::uint8_t> data, ImageFormat format, bool takeOrientation,
                        std::string& error) {
  const imagekit::FormatCodec* codec = imagekit::FindCodec(format);
  if (codec == nullptr || codec->decode == nullptr) {
    error = kUnknownFormat;
    return false;
  }
  // Only the frame and the JPEG scale reach the codec, taken from this picture, so set them before
  // decoding.
  imagekit::DecodeRequest request;
  request.frame = frame_;
  request.jpegScale = jpegScale_;
  // Decoding into a fresh picture leaves this one untouched on failure; only a success is
  // transferred in.
  CxImage decoded;
  if (!codec->decode(data, request, decoded, error) || !decoded.IsValid()) {
    // A codec that fails without a message still leaves a reason naming it.
    if (error.empty()) error = std::string(codec->name) + ": decoding failed";
    return false;
  }
  decoded.type_ = format;
  // A decoder that leaves the frame count at 0 reports one frame.
  if (decoded.frameCount_ < 1) decoded.frameCount_ = 1;
  // Saved first, because Transfer destroys decoded and does not carry the orientation across.
  const std::int32_t orientation = decoded.exifOrientation_;
  Transfer(decoded);
  // Only an explicit JPEG decode replaces the orientation.
  if (takeOrientation && format == imagekit::kFormatJpeg) exifOrientation_ = orientation;
  lastError_.clear();
  return true;
}

bool CxImage::Decode(std::span<const std::uint8_t> data, ImageFormat format) {
  std::string error;
  if (format != imagekit::kFormatUnknown) {
    if (DecodeOne(data, format, true, error)) return true;
    lastError_ = error;
    return false;
  }
  // Trying every format leaves the EXIF orientation as it was.
  for (const ImageFormat candidate : imagekit::ProbeOrder()) {
    // The first format in probe order that decodes wins; each failure only overwrites the local
    // error, which is then dropped.
    if (DecodeOne(data, candidate, false, error)) return true;
  }
  lastError_ = kUnknownFormat;
  return false;
}

bool CxImage::Load(const std::filesystem::path& path, ImageFormat format) {
  sourcePath_ = path;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!imagekit::ReadFileBytes(path, bytes, error)) {
    lastError_ = error;
    return false;
  }
  return DecodeAsOrAny(bytes, format);
}

bool CxImage::DecodeAsOrAny(std::span<const std::uint8_t> data, ImageFormat format) {
  if (format != imagekit::kFormatUnknown && Decode(data, format)) return true;
  // Kept because the probing Decode below overwrites the last error.
  std::string firstError = lastError_;
  // A file that its own format's reader found cut is not read as another format (a camera
  // file's small TIFF preview, say).
  if (format != imagekit::kFormatUnknown && imagekit::SaysTruncatedOrDamaged(firstError)) return false;
  if (Decode(data, imagekit::kFormatUnknown)) return true;
  // With code 0 the generic unknown-format message stays.
  if (format != imagekit::kFormatUnknown) lastError_ = std::move(firstError);
  return false;
}

bool CxImage::Encode(std::vector<std::uint8_t>& out, ImageFormat format) {
  // A one-frame list lets a single picture go through the frame encoder.
  const CxImage* frames[] = {this};
  std::string error;
  if (!imagekit::EncodeFrames(frames, format, out, error)) {
    lastError_ = error;
    return false;
  }
  return true;
}

bool CxImage::Save(const std::filesystem::path& path, ImageFormat format) {
  std::vector<std::uint8_t> bytes;
  // WriteFileBytes is not called when encoding fails.
  if (!Encode(bytes, format)) return false;
  std::string error;
  if (!imagekit::WriteFileBytes(path, bytes, error)) {
    lastError_ = error;
    return false;
  }
  return true;
}
