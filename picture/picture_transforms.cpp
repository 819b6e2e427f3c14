/*
 * Reads the rotation and mirror properties that a HEIF or AVIF file attaches to its primary item,
 * and applies them to decoded pixels. PrimaryPictureTransforms walks the boxes of the "meta" box
 * once. It takes the first "pitm" for the primary item id, the first "ipco" of the first "iprp" as
 * the numbered property list, and every "ipma" in that "iprp" as association tables. It then maps
 * each association of the primary item onto the listed properties, and only "irot" and "imir"
 * become transforms. ApplyPictureTransforms turns those transforms into imagekit turns and flips,
 * in order.
 */
#include "picture/picture_transforms.h"

#include <optional>

#include "imagekit/ops/orientation.h"
#include "picture/exif/exif_bytes.h"
#include "picture/heif_meta.h"

namespace picture {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Big-endian fields read one after the other; past the end every read fails.
class Fields {
 public:
  explicit Fields(Bytes bytes) : bytes_(bytes) {}
  // The position moves only when the read succeeds, so a failed read leaves it where it was.
  std::optional<std::uint64_t> Read(std::size_t count) {
    const auto value = exif::ReadBigEndianN(bytes_, at_, count);
    if (value) at_ += count;
    return value;
  }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

// Box offsets are relative to the span they were parsed from, so `bytes` must be that same span.
Bytes Content(Bytes bytes, const IsoBox& box) { return bytes.subspan(box.payload, box.end - box.payload); }

// Each child box of `bytes` in turn, until one does not parse.
template <typename Visit>
void ForEachBox(Bytes bytes, Visit&& visit) {
  // Stops at the end of the span or at the first box that BoxInBytes rejects; boxes after a bad
  // one are never seen.
  for (std::uint64_t offset = 0; offset < bytes.size();) {
    const std::optional<IsoBox> box = BoxInBytes(bytes, offset, bytes.size());
    if (!box) return;
    visit(*box);
    offset = box->end;
  }
}

// "pitm" is a full box: one version byte and three flag bytes, then the item id, which is 2 bytes
// in version 0 and 4 bytes otherwise. For example, 00 000000 0007 gives item 7.
std::optional<std::uint32_t> PrimaryItem(Bytes pitm) {
  Fields fields(pitm);
  const auto version = fields.Read(1);
  if (!version || !fields.Read(3)) return std::nullopt;
  const auto id = fields.Read(*version == 0 ? 2 : 4);
  if (!id) return std::nullopt;
  return static_cast<std::uint32_t>(*id);
}

// The 1-based property indices associated with `item` by one "ipma" box, in its order.
std::vector<unsigned> AssociatedProperties(Bytes ipma, std::uint32_t item) {
  Fields fields(ipma);
  const auto version = fields.Read(1);
  const auto flags = fields.Read(3);
  const auto entries = fields.Read(4);
  if (!version || !flags || !entries) return {};
  // Version 0 uses 2-byte item ids; flag bit 1 widens each index from 1 byte with a 7-bit index to
  // 2 bytes with a 15-bit index. For example, the 2-byte association 0x8003 gives index 3.
  const std::size_t idBytes = *version < 1 ? 2 : 4;
  const std::size_t indexBytes = (*flags & 1) != 0 ? 2 : 1;
  // Entries of other items are read through and dropped; the first entry with a matching id wins,
  // and a truncated entry before it gives no indices.
  for (std::uint64_t e = 0; e < *entries; ++e) {
    const auto id = fields.Read(idBytes);
    const auto count = fields.Read(1);
    if (!id || !count) return {};
    std::vector<unsigned> indices;
    for (std::uint64_t a = 0; a < *count; ++a) {
      const auto association = fields.Read(indexBytes);
      if (!association) return {};
      // The top bit marks the property essential.
      indices.push_back(static_cast<unsigned>(*association & (indexBytes == 2 ? 0x7FFF : 0x7F)));
    }
    if (*id == item) return indices;
  }
  return {};
}

// An "irot" whose low two bits are 0 gives nothing. An empty payload or any other property type
// also gives nothing.
std::optional<PictureTransform> TransformOf(Bytes boxes, const IsoBox& property) {
  const Bytes content = Content(boxes, property);
  if (content.empty()) return std::nullopt;
  if (property.Is("irot") && (content[0] & 3) != 0) {
    return PictureTransform{PictureTransform::Kind::kRotate, content[0] & 3u};
  }
  if (property.Is("imir")) return PictureTransform{PictureTransform::Kind::kMirror, content[0] & 1u};
  return std::nullopt;
}

}  // namespace

std::vector<PictureTransform> PrimaryPictureTransforms(Bytes metaBoxes) {
  std::optional<std::uint32_t> primary;
  Bytes properties;
  std::vector<Bytes> associations;
  ForEachBox(metaBoxes, [&](const IsoBox& box) {
    if (box.Is("pitm") && !primary) primary = PrimaryItem(Content(metaBoxes, box));
    if (!box.Is("iprp") || !properties.empty()) return;
    const Bytes iprp = Content(metaBoxes, box);
    ForEachBox(iprp, [&](const IsoBox& child) {
      if (child.Is("ipco") && properties.empty()) properties = Content(iprp, child);
      if (child.Is("ipma")) associations.push_back(Content(iprp, child));
    });
  });
  if (!primary || properties.empty()) return {};
  std::vector<IsoBox> listed;
  ForEachBox(properties, [&listed](const IsoBox& property) { listed.push_back(property); });
  std::vector<PictureTransform> transforms;
  // Index 0 and indices past the listed properties are skipped. A property named in more than one
  // "ipma" yields a transform each time.
  for (const Bytes ipma : associations) {
    for (const unsigned index : AssociatedProperties(ipma, *primary)) {
      if (index == 0 || index > listed.size()) continue;
      if (const auto transform = TransformOf(properties, listed[index - 1])) transforms.push_back(*transform);
    }
  }
  return transforms;
}

// An empty meta buffer parses to no transforms.
std::vector<PictureTransform> ReadPrimaryPictureTransforms(const std::filesystem::path& path) {
  std::vector<std::uint8_t> meta;
  WithFileBytes(path, [&meta](const RandomAccessBytes& bytes) { return ReadHeifMeta(bytes, meta); });
  return PrimaryPictureTransforms(meta);
}

bool ApplyPictureTransforms(const std::vector<PictureTransform>& transforms, CxImage& image) {
  for (const PictureTransform& transform : transforms) {
    bool done = false;
    if (transform.kind == PictureTransform::Kind::kMirror) {
      done = transform.amount == 0 ? imagekit::Flip(image) : imagekit::Mirror(image);
    } else {
      // An amount of 1 maps to RotateLeft and 2 to Rotate180; any other value maps to RotateRight.
      // Transforms applied before a failing one stay applied.
      done = transform.amount == 1   ? imagekit::RotateLeft(image)
             : transform.amount == 2 ? imagekit::Rotate180(image)
                                     : imagekit::RotateRight(image);
    }
    if (!done) return false;
  }
  return true;
}

}  // namespace picture
