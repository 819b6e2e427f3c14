#include <algorithm>
#include <cstring>

#include "imagekit/formats/bmp/bmp.h"
#include "imagekit/formats/ico/ico.h"
#include "imagekit/formats/png/png.h"

namespace imagekit {

bool DecodeIco(ByteSpan data, const DecodeRequest& request, CxImage& image, std::string& error) {
  ByteReader reader(data);
  const std::uint16_t reserved = reader.U16Le(), type = reader.U16Le(), count = reader.U16Le();
  if (!reader.Ok() || reserved != 0 || (type != 1 && type != 2) || count == 0) {
    error = "ICO: not an icon file";
    return false;
  }
  if (request.frame < 0 || request.frame >= count) {
    error = "ICO: no such entry";
    return false;
  }
  reader.Skip(static_cast<std::size_t>(request.frame) * 16 + 8);
  reader.Skip(4);  // the entry's size: some cursors understate it, so the file bounds the bitmap
  const std::uint32_t offset = reader.U32Le();
  if (!reader.Ok() || offset < 6 || offset >= data.size()) {
    error = "ICO: bad directory entry";
    return false;
  }
  const ByteSpan entry = data.subspan(offset);
  static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bool ok = false;
  if (entry.size() >= 8 && std::memcmp(entry.data(), kPngSignature, 8) == 0) {
    ok = DecodePng(entry, DecodeRequest{}, image, error);
  } else {
    DibLayout layout;
    layout.iconMask = true;
    ok = DecodeDib(entry, layout, image, error);
  }
  if (!ok) {
    error = "ICO: " + error;
    return false;
  }
  image.SetNumFrames(count);
  return true;
}

}  // namespace imagekit
