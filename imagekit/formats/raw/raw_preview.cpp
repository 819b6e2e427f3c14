#include "imagekit/raw_preview.h"

#include <libraw/libraw.h>

#include <cstring>
#include <memory>

#include "imagekit/cut_file.h"
#include "imagekit/formats/raw/abort_guard.h"
#include "imagekit/formats/raw/raw.h"
#include "imagekit/formats/raw/raw_input.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

struct PreviewRead {
  LibRaw* raw = nullptr;
  RawInput* input = nullptr;
  int code = LIBRAW_SUCCESS;
  libraw_processed_image_t* preview = nullptr;
};

// Whether the sensor data, where the file says they lie, run past its end: their start, and
// their size where the format gives it (for a TIFF, the first strip's or tile's).
bool SensorDataPastEnd(LibRaw& raw, INT64 fileSize) {
  const libraw_internal_data_t& internal = *raw.get_internal_data_pointer();
  const INT64 offset = internal.unpacker_data.data_offset;
  return offset >= fileSize || INT64{internal.unpacker_data.data_size} > fileSize - offset;
}

void ReadPreview(void* argument) {
  PreviewRead& read = *static_cast<PreviewRead*>(argument);
  read.code = read.raw->open_datastream(read.input);
  // A file cut in its sensor data is cut, however whole its preview is.
  if (read.code == LIBRAW_SUCCESS && SensorDataPastEnd(*read.raw, read.input->size())) {
    read.code = LIBRAW_IO_ERROR;
    return;
  }
  read.input->StartCounting();
  if (read.code == LIBRAW_SUCCESS) read.code = read.raw->unpack_thumb();
  if (read.code == LIBRAW_SUCCESS) read.preview = read.raw->dcraw_make_mem_thumb(&read.code);
}

bool CopyRgbBitmap(const libraw_processed_image_t& bitmap, CxImage& image, std::string& error) {
  const std::uint64_t rowBytes = std::uint64_t{bitmap.width} * 3;
  if (bitmap.colors != 3 || bitmap.bits != 8 || std::uint64_t{bitmap.data_size} < rowBytes * bitmap.height) {
    error = "RAW: the preview is not an 8-bit RGB bitmap";
    return false;
  }
  if (!CheckImageSize(bitmap.width, bitmap.height, error) || !image.Create(bitmap.width, bitmap.height, 24)) {
    if (error.empty()) error = image.GetLastError();
    return false;
  }
  for (std::uint32_t y = 0; y < bitmap.height; ++y) std::memcpy(image.GetRow(y), bitmap.data + y * rowBytes, rowBytes);
  return true;
}

}  // namespace

namespace {

using PreviewPtr = std::unique_ptr<libraw_processed_image_t, ProcessedImageFree>;

// The file's embedded preview as LibRaw hands it out; empty with error set when there is none.
PreviewPtr OpenPreview(ByteSpan data, std::string& error) {
  RawInput input(data);
  std::unique_ptr<LibRaw> raw = NewQuietDecoder();
  PreviewRead read;
  read.raw = raw.get();
  read.input = &input;
  // As when developing (raw_reader.cpp): a decoder that faulted is given up unfreed.
  const GuardedStepEnd end = RunCatchingAbortAndFault(ReadPreview, &read);
  if (end == GuardedStepEnd::kFaulted) static_cast<void>(raw.release());
  if (end != GuardedStepEnd::kReturned) {
    error = "RAW: the decoder stopped on damaged data";
    return nullptr;
  }
  PreviewPtr preview(read.preview);
  error = RawReadError(*raw, input, read.code);
  if (imagekit::SaysTruncatedOrDamaged(error)) return nullptr;
  if (read.code != LIBRAW_SUCCESS || !preview) {
    error = std::string("RAW: no preview: ") + libraw_strerror(read.code);
    return nullptr;
  }
  return preview;
}

}  // namespace

bool ReadRawJpegPreview(ByteSpan data, std::vector<std::uint8_t>& jpeg, std::string& error) {
  jpeg.clear();
  const PreviewPtr preview = OpenPreview(data, error);
  if (!preview) return false;
  if (preview->type != LIBRAW_IMAGE_JPEG) {
    error = "RAW: the preview is no JPEG";
    return false;
  }
  jpeg.assign(preview->data, preview->data + preview->data_size);
  return true;
}

bool DecodeRawPreview(ByteSpan data, CxImage& image, std::string& error) {
  const PreviewPtr preview = OpenPreview(data, error);
  if (!preview) return false;
  if (preview->type == LIBRAW_IMAGE_JPEG) {
    if (image.Decode({preview->data, preview->data_size}, kFormatJpeg)) return true;
    error = image.GetLastError();
    return false;
  }
  if (preview->type == LIBRAW_IMAGE_BITMAP) return CopyRgbBitmap(*preview, image, error);
  error = "RAW: the preview is of an unknown kind";
  return false;
}

}  // namespace imagekit
