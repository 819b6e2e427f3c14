/*
 * Finds the first top-level "meta" box and its "iinf" and "iref" children, then fills an Items
 * record with each item's type and the source list of each "dimg" reference. CheckDerivedPictures
 * runs one DerivationWalk over every derived item in ascending id order. The walk keeps one memo
 * of heights across roots, so a picture already checked under one root is not walked again. The
 * walk fails with a message on a source that is absent or not a picture, on a loop, or on a chain
 * longer than kMaxDerivationDepth. A missing or too-short box makes the check pass.
 */
#include "tools/heif/derived_pictures.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "picture/isobmff_box.h"

namespace heiftool {
namespace {

using Bytes = std::span<const std::uint8_t>;
using picture::IsoBox;

// Big-endian fields read one after the other inside [at, end); past the end every field
// reads as 0 and ok() turns false.
class FieldReader {
 public:
  FieldReader(Bytes bytes, std::uint64_t at, std::uint64_t end) : bytes_(bytes), at_(at), end_(end) {}

  // Reads `count` bytes, high byte first. A short read marks the reader failed and moves it to the
  // end, so every later read also returns 0.
  std::uint64_t Read(std::size_t count) {
    if (!ok_ || end_ - at_ < count) {
      ok_ = false;
      at_ = end_;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes_[at_ + i];
    at_ += count;
    return value;
  }
  // The view points into `bytes` and is not a copy, so it lasts only as long as the caller's
  // buffer. It is empty when fewer than four bytes remain.
  std::string_view Type() {
    const std::uint64_t at = at_;
    Read(4);
    if (!ok_) return {};
    return {reinterpret_cast<const char*>(bytes_.data() + at), 4};
  }
  bool AtEnd() const { return at_ >= end_; }
  bool ok() const { return ok_; }

 private:
  Bytes bytes_;
  std::uint64_t at_, end_;
  bool ok_ = true;
};

// Parses one box header at `offset`, bounded by `end`. The byte reader it hands to IsoBoxAt
// refuses any read that runs past the buffer, and it compares `count` with size minus `at` so that
// at + count cannot wrap.
std::optional<IsoBox> BoxIn(Bytes bytes, std::uint64_t offset, std::uint64_t end) {
  return picture::IsoBoxAt(offset, end, [bytes](std::uint64_t at, std::size_t count, std::uint8_t* out) {
    if (at > bytes.size() || count > bytes.size() - at) return false;
    std::memcpy(out, bytes.data() + at, count);
    return true;
  });
}

// The first box of `type` among the boxes that fill [begin, end).
std::optional<IsoBox> FirstBox(Bytes bytes, std::uint64_t begin, std::uint64_t end, std::string_view type) {
  for (std::uint64_t offset = begin; offset < end;) {
    const std::optional<IsoBox> box = BoxIn(bytes, offset, end);
    // A box that cannot be parsed ends the search, because the boxes after it cannot be located.
    if (!box) return std::nullopt;
    if (box->Is(type)) return box;
    offset = box->end;
  }
  return std::nullopt;
}

// What libheif knows of the items: each one's type by its first "infe" entry, and the
// sources of each derived one by its first "dimg" reference.
struct Items {
  // An ordered map, so CheckDerivedPictures visits items by ascending id. The views point into the
  // file's bytes.
  std::map<std::uint32_t, std::string_view> types;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> sources;
};

void ReadItemTypes(Bytes bytes, const IsoBox& iinf, Items& items) {
  FieldReader header(bytes, iinf.payload, iinf.end);
  // Header: a version byte, three flag bytes, then an entry count of 2 bytes for version 0 and 4
  // bytes otherwise.
  const std::uint64_t version = header.Read(1);
  header.Read(3);
  const std::size_t countBytes = version == 0 ? 2 : 4;
  if (header.Read(countBytes) == 0) return;  // libheif reads no entries then
  // The count only gates the loop. Entries are read as boxes from just past the header until
  // "iinf" ends.
  for (std::uint64_t offset = iinf.payload + 4 + countBytes; offset < iinf.end;) {
    const std::optional<IsoBox> infe = BoxIn(bytes, offset, iinf.end);
    if (!infe) return;
    offset = infe->end;
    // Child boxes of any other type are skipped.
    if (!infe->Is("infe")) continue;
    FieldReader entry(bytes, infe->payload, infe->end);
    const std::uint64_t entryVersion = entry.Read(1);
    entry.Read(3);
    // Item ids take 4 bytes from entry version 3 on, else 2.
    const auto id = static_cast<std::uint32_t>(entry.Read(entryVersion >= 3 ? 4 : 2));
    std::string_view type;
    // Only entry version 2 and up carry an item type. Older entries keep an empty type, which
    // IsPicture rejects.
    if (entryVersion >= 2) {
      entry.Read(2);  // protection index
      type = entry.Type();
      if (type == std::string_view("\0\0\0\0", 4)) type = {};
    }
    // emplace keeps the first entry for a repeated id. An entry cut short by the end of its box is
    // not recorded.
    if (entry.ok()) items.types.emplace(id, type);
  }
}

// References are read as libheif reads them: one after the other, each header's size unused.
void ReadPictureSources(Bytes bytes, const IsoBox& iref, Items& items) {
  FieldReader fields(bytes, iref.payload, iref.end);
  // A version of 0 gives 2-byte item ids; any other version gives 4-byte ids.
  const std::size_t idBytes = fields.Read(1) == 0 ? 2 : 4;
  fields.Read(3);
  // Any short read stops the loop.
  while (fields.ok() && !fields.AtEnd()) {
    // A size field of 1 means a 64-bit size follows. The size is read only to skip it.
    if (fields.Read(4) == 1) fields.Read(8);  // 64-bit size
    const std::string_view type = fields.Type();
    if (type == "uuid") fields.Read(16);
    const auto from = static_cast<std::uint32_t>(fields.Read(idBytes));
    const std::uint64_t count = fields.Read(2);
    std::vector<std::uint32_t> to;
    // The loop also stops at the end of "iref", so a count larger than what remains keeps only the
    // ids present.
    for (std::uint64_t i = 0; i < count && fields.ok() && !fields.AtEnd(); ++i) {
      to.push_back(static_cast<std::uint32_t>(fields.Read(idBytes)));
    }
    // emplace keeps the first "dimg" list of a source item. References of other types are read and
    // dropped.
    if (fields.ok() && type == "dimg") items.sources.emplace(from, std::move(to));
  }
}

// The coded picture types plus the three derived ones.
bool IsPicture(std::string_view type) {
  return type == "hvc1" || type == "grid" || type == "iden" || type == "iovl" || type == "av01" || type == "vvc1";
}
bool IsDerived(std::string_view type) { return type == "grid" || type == "iden" || type == "iovl"; }

// Walks the pictures that each derived picture is made from, each one once.
class DerivationWalk {
 public:
  // heights_ survives across Check calls. Subtrees measured under one root are reused under the
  // next.
  DerivationWalk(const Items& items, std::string& error) : items_(items), error_(error) {}

  // root_ serves only the message of a too-deep chain.
  bool Check(std::uint32_t id) {
    root_ = id;
    return Height(id, 1).has_value();
  }

 private:
  // Marks an id on the current path. Real heights start at 1, so 0 never collides with one.
  static constexpr int kOpen = 0;

  // The length of the longest chain of derived pictures from `id`, reached at `depth`.
  std::optional<int> Height(std::uint32_t id, int depth) {
    // Depth counts pictures from the root, which is at depth 1.
    if (depth > kMaxDerivationDepth) return TooDeep();
    if (const auto known = heights_.find(id); known != heights_.end()) {
      // Meeting an open id again means the path has looped back to it.
      if (known->second == kOpen) return Fail("HEIF: picture item " + std::to_string(id) + " is made from itself");
      return known->second;
    }
    // The mark is set before descending, so a loop is seen on the way down.
    heights_[id] = kOpen;
    int height = 1;
    if (const auto sources = items_.sources.find(id); sources != items_.sources.end()) {
      for (const std::uint32_t source : sources->second) {
        const auto type = items_.types.find(source);
        // A source missing from the types map, or of a type that is not a picture, fails the whole
        // walk.
        if (type == items_.types.end() || !IsPicture(type->second)) {
          return Fail("HEIF: picture item " + std::to_string(id) + " is made from item " + std::to_string(source) +
                      (type == items_.types.end() ? ", which the file does not hold" : ", which is not a picture"));
        }
        // Coded pictures end a chain and leave the height at 1.
        if (!IsDerived(type->second)) continue;
        const std::optional<int> below = Height(source, depth + 1);
        if (!below) return std::nullopt;
        // Example: grid A made from grid B, and B made from an hvc1 item. Height(B) is 1, so
        // Height(A) is 2.
        height = std::max(height, *below + 1);
        // depth - 1 + height is the chain length counted from the root. At depth 3 with a memoized
        // height of 15, that is 17, which is over 16. This also catches a subtree that was shallow
        // enough under an earlier root.
        if (depth - 1 + height > kMaxDerivationDepth) return TooDeep();
      }
    }
    // Storing the final height replaces the open mark.
    heights_[id] = height;
    return height;
  }

  std::optional<int> TooDeep() {
    return Fail("HEIF: picture item " + std::to_string(root_) + " is made through more than " +
                std::to_string(kMaxDerivationDepth) + " pictures");
  }
  // Writes the message and returns nullopt, so callers can return its result directly.
  std::optional<int> Fail(std::string message) {
    error_ = std::move(message);
    return std::nullopt;
  }

  const Items& items_;
  std::string& error_;
  std::unordered_map<std::uint32_t, int> heights_;
  std::uint32_t root_ = 0;
};

}  // namespace

bool CheckDerivedPictures(Bytes bytes, std::string& error) {
  const std::optional<IsoBox> meta = FirstBox(bytes, 0, bytes.size(), "meta");
  if (!meta || meta->end - meta->payload < 4) return true;
  // The children start after meta's 4 bytes of version and flags.
  const std::uint64_t children = meta->payload + 4;
  const std::optional<IsoBox> iinf = FirstBox(bytes, children, meta->end, "iinf");
  const std::optional<IsoBox> iref = FirstBox(bytes, children, meta->end, "iref");
  // Both boxes are needed: without references there is no derivation to check.
  if (!iinf || !iref) return true;
  Items items;
  ReadItemTypes(bytes, *iinf, items);
  ReadPictureSources(bytes, *iref, items);
  DerivationWalk walk(items, error);
  // The first failing root stops the check and leaves its message in `error`.
  for (const auto& [id, type] : items.types) {
    if (IsDerived(type) && !walk.Check(id)) return false;
  }
  return true;
}

}  // namespace heiftool
