#include <libraw/libraw.h>

#include <memory>

#include "imagekit/formats/raw/raw.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

constexpr unsigned kMaxRawMemoryMb = 1024;

struct ProcessedImageFree {
  void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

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

}  // namespace

bool DecodeRaw(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  auto raw = std::make_unique<LibRaw>(0);
  raw->imgdata.params.use_camera_wb = 1;
  raw->imgdata.params.output_bps = 8;
  raw->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;
  int code = raw->open_buffer(const_cast<std::uint8_t*>(data.data()), data.size());
  if (code != LIBRAW_SUCCESS) {
    error = std::string("RAW: ") + libraw_strerror(code);
    return false;
  }
  if (!CheckImageSize(raw->imgdata.sizes.iwidth, raw->imgdata.sizes.iheight, error)) {
    error = "RAW: " + error;
    return false;
  }
  code = raw->unpack();
  if (code == LIBRAW_SUCCESS) code = raw->dcraw_process();
  std::unique_ptr<libraw_processed_image_t, ProcessedImageFree> bitmap;
  if (code == LIBRAW_SUCCESS) bitmap.reset(raw->dcraw_make_mem_image(&code));
  if (code != LIBRAW_SUCCESS || !bitmap) {
    error = std::string("RAW: ") + libraw_strerror(code);
    return false;
  }
  return CopyBitmap(*bitmap, image, error);
}

}  // namespace imagekit
