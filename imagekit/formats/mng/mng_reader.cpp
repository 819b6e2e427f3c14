/*
 * Decodes the first frame of an in-memory MNG or JNG stream through libmng's callback interface.
 * DecodeMng checks the signature, then creates a libmng handle whose userdata is an MngSource.
 * ReadData feeds bytes from the span, ProcessHeader checks the size and allocates an RGBA canvas,
 * and CanvasLine hands out rows of that canvas. KeepError records the first error text and whether
 * the file caused it. The refresh and timer callbacks are stubs, MNG_NEEDTIMERWAIT counts as
 * success, and the canvas is finally split into 24-bit colour and an alpha channel.
 */
#include <cstdio>

#include <libmng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "imagekit/cut_file.h"
#include "imagekit/formats/mng/mng.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

constexpr std::uint8_t kMngSignature[8] = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kJngSignature[8] = {0x8B, 'J', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What the libmng callbacks read and fill.
struct MngSource {
  ByteSpan data;
  std::size_t position = 0;
  std::vector<std::uint8_t> canvas;  // RGBA rows of the first frame
  std::uint32_t width = 0, height = 0;
  std::string error;
  bool damaged = false;  // libmng met the end of the data or a chunk the file breaks
};

MngSource& SourceOf(mng_handle handle) { return *static_cast<MngSource*>(mng_get_userdata(handle)); }

// libmng's memory comes zero-filled from calloc; Free ignores the size it is given.
mng_ptr Allocate(mng_size_t size) { return std::calloc(1, size); }
void Free(mng_ptr pointer, mng_size_t) { std::free(pointer); }
mng_bool OpenStream(mng_handle) { return MNG_TRUE; }
mng_bool CloseStream(mng_handle) { return MNG_TRUE; }

mng_bool ReadData(mng_handle handle, mng_ptr buffer, mng_uint32 size, mng_uint32p read) {
  MngSource& source = SourceOf(handle);
  // Near the end of the data this hands over fewer bytes than asked for, and at the end none,
  // while still returning MNG_TRUE.
  const std::size_t count = std::min<std::size_t>(size, source.data.size() - source.position);
  std::memcpy(buffer, source.data.data() + source.position, count);
  source.position += count;
  *read = static_cast<mng_uint32>(count);
  return MNG_TRUE;
}

mng_bool ProcessHeader(mng_handle handle, mng_uint32 width, mng_uint32 height) {
  MngSource& source = SourceOf(handle);
  // A refused size is reported through source.error, and the callback returns MNG_FALSE.
  if (!CheckImageSize(width, height, source.error)) return MNG_FALSE;
  // No exception may leave through libmng's frames.
  try {
    // Allocation failure is turned into a message because the callback runs inside libmng's C
    // frames.
    source.canvas.assign(std::size_t{width} * height * 4, 0);
  } catch (...) {
    source.error = "out of memory";
    return MNG_FALSE;
  }
  source.width = width;
  source.height = height;
  return mng_set_canvasstyle(handle, MNG_CANVAS_RGBA8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}

mng_ptr CanvasLine(mng_handle handle, mng_uint32 line) {
  MngSource& source = SourceOf(handle);
  // Out-of-range line numbers get null rather than a pointer past the canvas.
  if (line >= source.height) return nullptr;
  return source.canvas.data() + std::size_t{line} * source.width * 4;
}

mng_bool Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) { return MNG_TRUE; }
mng_uint32 TickCount(mng_handle) { return 0; }
mng_bool SetTimer(mng_handle, mng_uint32) { return MNG_TRUE; }

// libmng's "chunk errors" (0x400 to 0x7FF) are induced by the file, as are an end met too
// early and compressed data that do not inflate.
bool IsMngDamage(mng_int32 code) {
  return code == MNG_UNEXPECTEDEOF || code == MNG_ZLIBERROR || (code >= 0x400 && code < 0x800);
}

mng_bool KeepError(mng_handle handle, mng_int32 code, mng_int8, mng_chunkid, mng_uint32, mng_int32, mng_int32,
                   mng_pchar text) {
  MngSource& source = SourceOf(handle);
  // Only the first error that carries text is kept, so errors that follow it cannot replace the
  // cause.
  if (source.error.empty() && text != nullptr) {
    source.error = text;
    source.damaged = IsMngDamage(code);
  }
  return MNG_FALSE;
}

struct MngCleanup {
  void operator()(mng_handle* handle) const { mng_cleanup(handle); }
};

}  // namespace

bool DecodeMng(ByteSpan data, const DecodeRequest&, CxImage& image, std::string& error) {
  if (data.size() < 8 || (std::memcmp(data.data(), kMngSignature, 8) != 0 &&
                          std::memcmp(data.data(), kJngSignature, 8) != 0)) {
    error = "MNG: not an MNG or JNG file";
    return false;
  }
  MngSource source;
  source.data = data;
  mng_handle handle = mng_initialize(&source, Allocate, Free, MNG_NULL);
  if (handle == MNG_NULL) {
    error = "MNG: out of memory";
    return false;
  }
  // mng_cleanup takes a pointer to the handle, so the unique_ptr holds &handle and runs the
  // cleanup on every return path.
  std::unique_ptr<mng_handle, MngCleanup> cleanup(&handle);
  mng_setcb_openstream(handle, OpenStream);
  mng_setcb_closestream(handle, CloseStream);
  mng_setcb_readdata(handle, ReadData);
  mng_setcb_processheader(handle, ProcessHeader);
  mng_setcb_getcanvasline(handle, CanvasLine);
  mng_setcb_refresh(handle, Refresh);
  mng_setcb_gettickcount(handle, TickCount);
  mng_setcb_settimer(handle, SetTimer);
  mng_setcb_errorproc(handle, KeepError);
  const mng_retcode code = mng_readdisplay(handle);
  // An empty canvas means ProcessHeader never ran or refused, so no frame exists even when the
  // return code looks fine.
  if ((code != MNG_NOERROR && code != MNG_NEEDTIMERWAIT) || source.canvas.empty()) {
    // Errors caused by the file go through TruncatedOrDamaged; others get libmng's text, or a
    // generic message when there is none.
    error = source.damaged ? TruncatedOrDamaged("MNG", source.error)
                           : "MNG: " + (source.error.empty() ? std::string("cannot read the file") : source.error);
    return false;
  }
  if (!image.Create(source.width, source.height, 24)) {
    error = image.GetLastError();
    return false;
  }
  image.AlphaCreate();
  for (std::uint32_t y = 0; y < source.height; ++y) {
    const std::uint8_t* in = source.canvas.data() + std::size_t{y} * source.width * 4;
    std::uint8_t* out = image.GetRow(y);
    std::uint8_t* alpha = image.GetAlphaRow(y);
    for (std::uint32_t x = 0; x < source.width; ++x, in += 4) {
      out[3 * std::size_t{x}] = in[0], out[3 * std::size_t{x} + 1] = in[1], out[3 * std::size_t{x} + 2] = in[2];
      // Each RGBA pixel is split: R, G and B go to the colour row, A goes to the alpha row.
      alpha[x] = in[3];
    }
  }
  return true;
}

}  // namespace imagekit
