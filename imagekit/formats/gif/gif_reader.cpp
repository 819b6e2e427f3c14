/*
 * Decodes one frame of a GIF from memory through giflib. DGifOpen reads through ReadInput from a
 * GifSource cursor, and DecodeGif then walks the records in order, keeping the last graphic
 * control extension in a FrameControl for the next image. Each frame up to the requested one is
 * decoded by ReadFrame and drawn on a GifCanvas. It is disposed of when a later frame is wanted;
 * frames after it are skipped only to count them. The canvas then renders the screen as it stands
 * after the wanted frame.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imagekit/cut_file.h"
#include "imagekit/formats/gif/gif.h"
#include "imagekit/formats/gif/gif_canvas.h"

namespace imagekit {
namespace {

struct GifSource {
  ByteSpan data;
  std::size_t position = 0;
};

// giflib's read callback: copies at most the bytes left, so a read past the end returns a short
// count instead of reading outside the span; a negative count is read as zero.
int ReadInput(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(count < 0 ? 0 : count, source->data.size() - source->position);
  std::memcpy(out, source->data.data() + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

// Closes through giflib when the handle goes, so every early return in DecodeGif frees the
// decoder; the close status is dropped.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Running out of bytes and malformed records both become the shared cut-or-damaged message, the
// latter with giflib's text; other codes keep giflib's text, or a fixed one when it has none.
std::string GifError(int code) {
  const char* text = GifErrorString(code);
  switch (code) {
    case D_GIF_ERR_READ_FAILED:  // the bytes ran out: giflib's words would blame the disk
    case D_GIF_ERR_EOF_TOO_SOON:
      return TruncatedOrDamaged("GIF");
    case D_GIF_ERR_NO_SCRN_DSCR:
    case D_GIF_ERR_NO_IMAG_DSCR:
    case D_GIF_ERR_WRONG_RECORD:
    case D_GIF_ERR_DATA_TOO_BIG:
    case D_GIF_ERR_IMAGE_DEFECT:
      return TruncatedOrDamaged("GIF", text != nullptr ? text : "");
    default:
      return std::string("GIF: ") + (text != nullptr ? text : "cannot read the file");
  }
}

// Opaque RGBA copy of a giflib colour map; a null map gives an empty palette.
std::vector<RgbQuad> PaletteOf(const ColorMapObject* map) {
  std::vector<RgbQuad> palette;
  for (int i = 0; map != nullptr && i < map->ColorCount; ++i)
    palette.push_back(RgbQuad{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255});
  return palette;
}

// What the graphic control extension before a frame says about it.
struct FrameControl {
  int transparent = -1;
  int disposal = 0;
  std::uint16_t delay = 0;
};

// Reads one extension record; every sub-block is read out so the next record starts in the right
// place, and extensions other than graphic control are only skipped.
bool ReadExtension(GifFileType* gif, FrameControl& control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  // block[0] is the block's length; fewer than 4 bytes cannot hold the packed flags, delay and
  // transparent index.
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
    // Bit 0 of the packed byte says byte 4 is the transparent index and bits 2 to 4 give the
    // disposal; packed 0x09 means transparent with disposal 2. The delay is little-endian in bytes
    // 2 and 3.
    control.transparent = (block[1] & 1) ? block[4] : -1;
    control.disposal = (block[1] >> 2) & 7;
    control.delay = static_cast<std::uint16_t>(block[2] | block[3] << 8);
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Reads a frame's compressed sub-blocks without decoding them, so frames after the wanted one are
// counted cheaply.
bool SkipImage(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block != nullptr) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Decodes the current image descriptor's pixels; the canvas is grown to hold them.
bool ReadFrame(GifFileType* gif, const FrameControl& control, std::size_t bytesLeft, GifCanvas& canvas,
               GifFrame& frame, std::string& error) {
  const GifImageDesc& desc = gif->Image;
  // giflib gives these as ints; zero or negative values are refused before any cast to unsigned.
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
    error = "GIF: frame has no pixels";
    return false;
  }
  // 64-bit sums let a frame reaching past the screen grow the canvas without overflow; Fit refuses
  // sizes too large.
  if (!canvas.Fit(std::uint64_t(desc.Left) + desc.Width, std::uint64_t(desc.Top) + desc.Height, error)) {
    error = "GIF: " + error;
    return false;
  }
  // One LZW code of at most 12 bits stands for at most 4096 pixels.
  if (bytesLeft < std::uint64_t(desc.Width) * desc.Height / 4096 * 12 / 8) {
    error = TruncatedOrDamaged("GIF");
    return false;
  }
  frame.left = static_cast<std::uint32_t>(desc.Left), frame.top = static_cast<std::uint32_t>(desc.Top);
  frame.width = static_cast<std::uint32_t>(desc.Width), frame.height = static_cast<std::uint32_t>(desc.Height);
  // A frame without its own colour table uses the global one.
  frame.palette = PaletteOf(desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap);
  frame.transparent = control.transparent;
  frame.disposal = control.disposal;
  frame.delay = control.delay;
  frame.indices.assign(std::size_t{frame.width} * frame.height, 0);
  // Interlaced rows come in four passes: every 8th row from 0, every 8th from 4, every 4th from 2,
  // every 2nd from 1. Each DGifGetLine fills the next row giflib yields, so the loop puts it at
  // the row its pass owns.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
    for (int row = start; row < desc.Height; row += step) {
      if (DGifGetLine(gif, frame.indices.data() + std::size_t(row) * frame.width, desc.Width) == GIF_ERROR) {
        error = GifError(gif->Error);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool DecodeGif(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error) {
  // A non-GIF gets a plain message before giflib sees it.
  if (data.size() < 6 || (std::memcmp(data.data(), "GIF87a", 6) != 0 && std::memcmp(data.data(), "GIF89a", 6) != 0)) {
    error = "GIF: not a GIF file";
    return false;
  }
  GifSource source{data, 0};
  int code = 0;
  // giflib reads `source` through ReadInput; the handle is declared later, so it is closed before
  // `source` goes.
  GifHandle gif(DGifOpen(&source, ReadInput, &code));
  if (!gif) {
    error = GifError(code);
    return false;
  }
  // Frames before the wanted one are drawn and disposed of as a viewer would show them.
  GifCanvas canvas(PaletteOf(gif->SColorMap), gif->SBackGroundColor);
  std::string sizeError;
  // The logical screen sets the canvas's least size; negative sizes count as zero.
  if (!canvas.Fit(std::uint32_t(std::max(gif->SWidth, 0)), std::uint32_t(std::max(gif->SHeight, 0)), sizeError)) {
    error = "GIF: " + sizeError;
    return false;
  }
  int frames = 0;
  bool found = false;
  FrameControl control;
  GifFrame frame;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif.get(), control)) break;
      continue;
    }
    // An unknown record, or a descriptor giflib cannot read, ends the walk as the terminator does.
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    // Every frame up to the wanted one is decoded and drawn, since later frames draw over what
    // earlier ones left.
    if (frames <= request.frame) {
      if (!ReadFrame(gif.get(), control, data.size() - source.position, canvas, frame, error)) return false;
      canvas.Draw(frame);
      // The wanted frame's own disposal is not applied: the picture is the screen while that frame
      // is shown.
      if (frames < request.frame) canvas.Dispose(frame);
      found = frames == request.frame;
    } else if (!SkipImage(gif.get())) {
      break;
    }
    ++frames;
    // A graphic control applies only to the image that follows it.
    control = FrameControl{};
  }
  if (!found) {
    // With no frame read, giflib's last error code gives the message.
    error = frames == 0 ? GifError(gif->Error) : "GIF: no such frame";
    return false;
  }
  if (!canvas.ToImage(frame, image, error)) {
    image.Destroy();
    return false;
  }
  image.SetFrameDelay(frame.delay);
  // The count covers every frame walked, including those after the wanted one.
  image.SetNumFrames(frames);
  return true;
}

}  // namespace imagekit
