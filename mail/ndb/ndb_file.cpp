// Opening the node database: the header and a full walk of both B-trees.
#include "mail/ndb/ndb_file.h"

#include <algorithm>
#include <array>

#include "mail/ndb/file_header.h"
#include "mail/ndb/folder_messages.h"

namespace ndb {
namespace {

constexpr size_t kPageSize = 512;
constexpr uint8_t kPageTypeBlockTree = 0x80;
constexpr uint8_t kPageTypeNodeTree = 0x81;
constexpr unsigned kMaxTreeDepth = 16;

struct PageLayout {
  size_t metaAt;     // cEnt, cEntMax, cbEnt, cLevel
  size_t trailerAt;  // ptype, ptypeRepeat
};

PageLayout LayoutFor(FileFormat format) {
  return format == FileFormat::Unicode ? PageLayout{488, 496} : PageLayout{496, 500};
}

}  // namespace

NdbFile::NdbFile(std::unique_ptr<ByteSource> source, const FileHeader& header)
    : source_(std::move(source)), header_(header) {}

NdbFile::~NdbFile() = default;

std::unique_ptr<NdbFile> NdbFile::Open(const std::filesystem::path& path, std::string& refusal) {
  std::unique_ptr<ByteSource> source = OpenFileSource(path, refusal);
  if (!source) return nullptr;
  return Open(std::move(source), refusal);
}

std::unique_ptr<NdbFile> NdbFile::Open(std::unique_ptr<ByteSource> source, std::string& refusal) {
  std::array<uint8_t, kHeaderBytes> bytes{};
  size_t available = static_cast<size_t>(std::min<uint64_t>(source->Size(), bytes.size()));
  if (!source->ReadAt(0, std::span(bytes.data(), available))) {
    refusal = "cannot read the header";
    return nullptr;
  }
  auto header = ParseFileHeader(std::span(bytes.data(), available), source->Size(), refusal);
  if (!header) return nullptr;
  std::unique_ptr<NdbFile> file(new NdbFile(std::move(source), *header));
  try {
    file->LoadTrees();
  } catch (const FormatError& error) {
    refusal = error.what();
    return nullptr;
  }
  return file;
}

// Visits the leaf entries below `page`; levels must fall by one per step, so no page is
// reached twice on one path and the walk ends.
template <typename Visit>
void NdbFile::WalkTree(const PageRef& ref, uint8_t pageType, int expectedLevel, unsigned depth,
                       Visit& visit) {
  if (depth > kMaxTreeDepth) throw FormatError("B-tree too deep");
  if (pagesLeft_ == 0) throw FormatError("B-tree pages repeat");
  --pagesLeft_;
  std::array<uint8_t, kPageSize> page{};
  if (ref.offset % 64 != 0 || !source_->ReadAt(ref.offset, page)) {
    throw FormatError("B-tree page outside the file");
  }
  PageLayout layout = LayoutFor(header_.format);
  if (page[layout.trailerAt] != pageType || page[layout.trailerAt + 1] != pageType) {
    throw FormatError("B-tree page of the wrong type");
  }
  unsigned count = page[layout.metaAt];
  unsigned entrySize = page[layout.metaAt + 2];
  int level = page[layout.metaAt + 3];
  if (expectedLevel >= 0 && level != expectedLevel) throw FormatError("B-tree levels disagree");
  if (level > static_cast<int>(kMaxTreeDepth)) throw FormatError("B-tree too deep");
  unsigned width = Width();
  unsigned wanted = level > 0 ? 3 * width : (pageType == kPageTypeNodeTree ? 4 * width : 3 * width);
  if (entrySize != wanted || count * entrySize > layout.metaAt) {
    throw FormatError("B-tree page entries do not fit");
  }
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* entry = page.data() + i * entrySize;
    if (level > 0) {
      PageRef child{LoadLe(entry + width, width), LoadLe(entry + 2 * width, width)};
      WalkTree(child, pageType, level - 1, depth + 1, visit);
    } else {
      visit(entry);
    }
  }
}

void NdbFile::LoadTrees() {
  unsigned width = Width();
  pagesLeft_ = source_->Size() / kPageSize;
  auto node = [&](const uint8_t* entry) {
    nodes_.push_back({static_cast<uint32_t>(LoadLe(entry, 4)), LoadLe(entry + width, width),
                      LoadLe(entry + 2 * width, width),
                      static_cast<uint32_t>(LoadLe(entry + 3 * width, 4))});
  };
  WalkTree(header_.nodeTreeRoot, kPageTypeNodeTree, -1, 0, node);
  auto block = [&](const uint8_t* entry) {
    blocks_.push_back({LoadLe(entry, width) & ~uint64_t{1}, LoadLe(entry + width, width),
                       static_cast<uint16_t>(LoadLe(entry + 2 * width, 2))});
  };
  WalkTree(header_.blockTreeRoot, kPageTypeBlockTree, -1, 0, block);
  auto byNid = [](const NodeEntry& a, const NodeEntry& b) { return a.nid < b.nid; };
  if (!std::is_sorted(nodes_.begin(), nodes_.end(), byNid)) {
    std::stable_sort(nodes_.begin(), nodes_.end(), byNid);
  }
  auto byBid = [](const BlockEntry& a, const BlockEntry& b) { return a.bid < b.bid; };
  if (!std::is_sorted(blocks_.begin(), blocks_.end(), byBid)) {
    std::stable_sort(blocks_.begin(), blocks_.end(), byBid);
  }
}

const NodeEntry* NdbFile::FindNode(uint32_t nid) const {
  auto it = std::lower_bound(nodes_.begin(), nodes_.end(), nid,
                             [](const NodeEntry& entry, uint32_t key) { return entry.nid < key; });
  return it != nodes_.end() && it->nid == nid ? &*it : nullptr;
}

const BlockEntry* NdbFile::FindBlock(uint64_t bid) const {
  bid &= ~uint64_t{1};
  auto it = std::lower_bound(blocks_.begin(), blocks_.end(), bid,
                             [](const BlockEntry& entry, uint64_t key) { return entry.bid < key; });
  return it != blocks_.end() && it->bid == bid ? &*it : nullptr;
}

}  // namespace ndb
