#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imagekit/formats/gif/gif.h"
#include "imagekit/image_limits.h"

namespace imagekit {
namespace {

struct GifSource {
  ByteSpan data;
  std::size_t position = 0;
};

int ReadInput(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(count < 0 ? 0 : count, source->data.size() - source->position);
  std::memcpy(out, source->data.data() + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF: ") + (text != nullptr ? text : "cannot read the file");
}

// Palette depth for a colour table of 2^bits entries.
unsigned DepthFor(int bits) { return bits <= 1 ? 1 : bits <= 4 ? 4 : 8; }

struct FrameState {
  int transparent = -1;  // from the graphic control extension before the frame
};

bool ReadExtension(GifFileType* gif, FrameState& state) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
    state.transparent = (block[1] & 1) ? block[4] : -1;
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

bool SkipImage(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block != nullptr) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

void FillWithIndex(CxImage& image, int index) {
  const unsigned bpp = image.GetBpp();
  const auto value = static_cast<std::uint8_t>(index & ((1 << bpp) - 1));
  const std::uint8_t pattern = bpp == 8 ? value : bpp == 4 ? (value << 4 | value) : (value ? 0xFF : 0);
  for (std::uint32_t y = 0; y < image.GetHeight(); ++y) std::memset(image.GetRow(y), pattern, image.GetRowBytes());
}

// Decodes the current image descriptor's pixels onto the canvas.
bool ReadFrame(GifFileType* gif, const FrameState& state, std::size_t bytesLeft, CxImage& image, std::string& error) {
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  std::uint64_t width = gif->SWidth, height = gif->SHeight;
  width = std::max<std::uint64_t>(width, std::uint64_t(desc.Left) + desc.Width);
  height = std::max<std::uint64_t>(height, std::uint64_t(desc.Top) + desc.Height);
  if (!CheckImageSize(width, height, error) || desc.Width <= 0 || desc.Height <= 0) {
    error = "GIF: " + (error.empty() ? std::string("frame has no pixels") : error);
    return false;
  }
  // One LZW code of at most 12 bits stands for at most 4096 pixels.
  if (bytesLeft < std::uint64_t(desc.Width) * desc.Height / 4096 * 12 / 8) {
    error = "GIF: file is truncated";
    return false;
  }
  if (!image.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                    DepthFor(map != nullptr ? map->BitsPerPixel : 8))) {
    error = image.GetLastError();
    return false;
  }
  std::vector<RgbQuad> palette(std::size_t{1} << image.GetBpp());
  for (int i = 0; map != nullptr && i < map->ColorCount && static_cast<std::size_t>(i) < palette.size(); ++i)
    palette[i] = RgbQuad{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
  image.SetPalette(palette);
  const bool transparentOk = state.transparent >= 0 && static_cast<std::size_t>(state.transparent) < palette.size();
  image.SetTransIndex(transparentOk ? state.transparent : -1);
  FillWithIndex(image, transparentOk ? state.transparent : gif->SBackGroundColor);
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
    for (int row = start; row < desc.Height; row += step) {
      if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
        error = GifError(gif->Error);
        return false;
      }
      for (int x = 0; x < desc.Width; ++x)
        image.SetPixelIndex(static_cast<std::uint32_t>(desc.Left + x), static_cast<std::uint32_t>(desc.Top + row), line[x]);
    }
  }
  return true;
}

}  // namespace

bool DecodeGif(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error) {
  if (data.size() < 6 || (std::memcmp(data.data(), "GIF87a", 6) != 0 && std::memcmp(data.data(), "GIF89a", 6) != 0)) {
    error = "GIF: not a GIF file";
    return false;
  }
  GifSource source{data, 0};
  int code = 0;
  GifHandle gif(DGifOpen(&source, ReadInput, &code));
  if (!gif) {
    error = GifError(code);
    return false;
  }
  int frames = 0;
  bool found = false;
  FrameState state;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif.get(), state)) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    const bool wanted = frames == request.frame;
    ++frames;
    if (wanted) {
      if (!ReadFrame(gif.get(), state, data.size() - source.position, image, error)) {
        image.Destroy();
        return false;
      }
      found = true;
    } else if (!SkipImage(gif.get())) {
      break;
    }
    state = FrameState{};
  }
  if (!found) {
    error = frames == 0 ? GifError(gif->Error) : "GIF: no such frame";
    return false;
  }
  image.SetNumFrames(frames);
  return true;
}

}  // namespace imagekit
