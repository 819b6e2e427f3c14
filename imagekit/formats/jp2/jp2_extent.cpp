// Walks the JP2 boxes to the codestream and reads its SIZ marker segment.
#include "imagekit/formats/jp2/jp2_extent.h"

namespace imagekit {
namespace {

constexpr std::uint32_t kCodestreamBox = 0x6A703263;  // "jp2c"
constexpr std::uint32_t kCodestreamStart = 0xFF4FFF51;  // SOC followed by SIZ

// The codestream inside a JP2 file: the contents of its first "jp2c" box.
std::optional<ByteSpan> FindCodestreamBox(ByteSpan data) {
  ByteReader boxes(data);
  while (boxes.Remaining() >= 8) {
    const std::size_t start = boxes.Position();
    std::uint64_t length = boxes.U32Be();
    const std::uint32_t type = boxes.U32Be();
    if (length == 1) length = (std::uint64_t{boxes.U32Be()} << 32) | boxes.U32Be();
    if (!boxes.Ok()) return std::nullopt;
    const std::size_t header = boxes.Position() - start;
    if (length == 0) length = data.size() - start;  // the last box runs to the end
    if (length < header || length > data.size() - start) return std::nullopt;
    if (type == kCodestreamBox) return data.subspan(boxes.Position(), length - header);
    boxes.Seek(start + length);
  }
  return std::nullopt;
}

// Tiles of `size` from `origin` needed to cover up to `end`; 0 when none fit.
std::uint64_t TilesAcross(std::uint32_t end, std::uint32_t origin, std::uint32_t size) {
  if (size == 0 || end <= origin) return 0;
  return (std::uint64_t{end} - origin + size - 1) / size;
}

}  // namespace

std::optional<Jp2Extent> ReadJp2Extent(ByteSpan data) {
  ByteReader marker(data);
  if (marker.U32Be() != kCodestreamStart) {
    const std::optional<ByteSpan> codestream = FindCodestreamBox(data);
    if (!codestream) return std::nullopt;
    marker = ByteReader(*codestream);
    if (marker.U32Be() != kCodestreamStart) return std::nullopt;
  }
  marker.Skip(4);  // segment length and capabilities
  const std::uint32_t right = marker.U32Be(), bottom = marker.U32Be();
  const std::uint32_t left = marker.U32Be(), top = marker.U32Be();
  const std::uint32_t tileWidth = marker.U32Be(), tileHeight = marker.U32Be();
  const std::uint32_t tileLeft = marker.U32Be(), tileTop = marker.U32Be();
  if (!marker.Ok() || right <= left || bottom <= top) return std::nullopt;
  const std::uint64_t tiles =
      TilesAcross(right, tileLeft, tileWidth) * TilesAcross(bottom, tileTop, tileHeight);
  if (tiles == 0) return std::nullopt;
  return Jp2Extent{std::uint64_t{right} - left, std::uint64_t{bottom} - top, tiles};
}

}  // namespace imagekit
