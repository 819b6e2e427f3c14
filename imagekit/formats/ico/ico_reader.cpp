#include <algorithm>
#include <cstring>
#include <string>

#include "imagekit/cut_file.h"
#include "imagekit/formats/bmp/bmp.h"
#include "imagekit/formats/ico/ico.h"
#include "imagekit/formats/png/png.h"

namespace imagekit {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(ByteSpan entry) { return entry.size() >= 8 && std::memcmp(entry.data(), kPngSignature, 8) == 0; }

// Whether a PNG's chunks reach its end chunk within the bytes.
bool PngComplete(ByteSpan png) {
  ByteReader reader(png);
  reader.Skip(8);
  while (reader.Ok()) {
    const std::uint32_t length = reader.U32Be();
    const auto type = reader.Take(4);
    if (!reader.Ok() || !reader.Skip(std::uint64_t{length} + 4)) return false;
    if (std::memcmp(type.data(), "IEND", 4) == 0) return true;
  }
  return false;
}

// Whether every entry's picture is whole by its own header, since the size in the directory
// is not to be trusted: a file cut short loses the entries stored last, whichever is read.
bool EveryEntryWhole(ByteSpan data, std::uint16_t count) {
  ByteReader reader(data);
  reader.Skip(6);
  for (std::uint16_t i = 0; i < count; ++i) {
    reader.Skip(12);
    const std::uint32_t offset = reader.U32Le();
    if (!reader.Ok() || offset >= data.size()) return false;
    const ByteSpan entry = data.subspan(offset);
    if (IsPng(entry)) {
      if (!PngComplete(entry)) return false;
    } else if (const auto stored = IconBitmapStoredBytes(entry); stored && *stored > entry.size()) {
      return false;
    }
  }
  return true;
}

}  // namespace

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
  if (!EveryEntryWhole(data, count)) {
    error = TruncatedOrDamaged("ICO");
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
  bool ok = false;
  if (IsPng(entry)) {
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
