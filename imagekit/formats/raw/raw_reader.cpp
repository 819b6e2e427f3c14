#include <libraw/libraw.h>

#include <memory>

#include "imagekit/formats/raw/abort_guard.h"
#include "imagekit/formats/raw/raw.h"
#include "imagekit/formats/raw/raw_input.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

constexpr unsigned kMaxRawMemoryMb = 1024;

bool CopyBitmap(const libraw_processed_image_t& bitmap, CxImage& image, std::string& error) {
  const unsigned bytes = bitmap.bits == 16 ? 2 : 1;
  const std::uint64_t needed = std::uint64_t{bitmap.width} * bitmap.height * bitmap.colors * bytes;
  if (bitmap.type != LIBRAW_IMAGE_BITMAP || (bitmap.colors != 1 && bitmap.colors != 3) ||
      (bitmap.bits != 8 && bitmap.bits != 16) || bitmap.data_size < needed) {
    error = "RAW: the developed picture is not an RGB or grey bitmap";
    return false;
  }
  if (!image.Create(bitmap.width, bitmap.height, bitmap.colors == 3 ? 24 : 8)) {
    error = image.GetLastError();
    return false;
  }
  const std::size_t samples = std::size_t{bitmap.width} * bitmap.colors;
  for (std::uint32_t y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* in = bitmap.data + y * samples * bytes;
    std::uint8_t* out = image.GetRow(y);
    // 16-bit samples are in the machine's order; their high byte is the 8-bit sample.
    for (std::size_t i = 0; i < samples; ++i)
      out[i] = bytes == 1 ? in[i] : static_cast<std::uint8_t>(reinterpret_cast<const std::uint16_t*>(in)[i] >> 8);
  }
  return true;
}

// LibRaw's work for one picture: open, check the size, unpack and develop.
struct Development {
  LibRaw* raw = nullptr;
  RawInput* input = nullptr;
  int code = LIBRAW_SUCCESS;
  std::string sizeError;
  libraw_processed_image_t* bitmap = nullptr;
};

void Develop(void* argument) {
  Development& d = *static_cast<Development*>(argument);
  d.code = d.raw->open_datastream(d.input);
  if (d.code != LIBRAW_SUCCESS) return;
  if (!CheckImageSize(d.raw->imgdata.sizes.iwidth, d.raw->imgdata.sizes.iheight, d.sizeError)) return;
  d.input->StartCounting();
  d.code = d.raw->unpack();
  // Sensor data that end early or are damaged are not developed into a picture.
  if (d.code == LIBRAW_SUCCESS && !RawReadError(*d.raw, *d.input, d.code).empty()) return;
  if (d.code == LIBRAW_SUCCESS) d.code = d.raw->dcraw_process();
  if (d.code == LIBRAW_SUCCESS) d.bitmap = d.raw->dcraw_make_mem_image(&d.code);
}

}  // namespace

std::unique_ptr<LibRaw> NewQuietDecoder() {
  auto raw = std::make_unique<LibRaw>(0);
  raw->set_dataerror_handler(IgnoreDataError, nullptr);
  return raw;
}

bool DecodeRaw(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  RawInput input(data);
  std::unique_ptr<LibRaw> raw = NewQuietDecoder();
  raw->imgdata.params.use_camera_wb = 1;
  raw->imgdata.params.output_bps = 8;
  raw->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;
  Development development;
  development.raw = raw.get();
  development.input = &input;
  // Damaged files make LibRaw abort in a checked copy or fault. The copies abort before
  // writing: the decoder's own state is whole and it frees what it holds as usual. A fault
  // may follow writes that left the decoder's pointers holding the file's bytes: the decoder
  // is given up, with all it holds, without being freed.
  const GuardedStepEnd end = RunCatchingAbortAndFault(Develop, &development);
  if (end == GuardedStepEnd::kFaulted) static_cast<void>(raw.release());
  if (end != GuardedStepEnd::kReturned) {
    error = "RAW: the decoder stopped on damaged data";
    return false;
  }
  std::unique_ptr<libraw_processed_image_t, ProcessedImageFree> bitmap(development.bitmap);
  if (!development.sizeError.empty()) {
    error = "RAW: " + development.sizeError;
    return false;
  }
  error = RawReadError(*raw, input, development.code);
  if (!error.empty()) return false;
  if (!bitmap) {
    error = std::string("RAW: ") + libraw_strerror(development.code);
    return false;
  }
  return CopyBitmap(*bitmap, image, error);
}

}  // namespace imagekit
