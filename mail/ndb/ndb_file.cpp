// Opening the node database: the header and a full walk of both B-trees.
#include "mail/ndb/ndb_file.h"

#include <algorithm>
#include <array>
#include <new>

#include "mail/ndb/file_header.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/run_cached_source.h"
#include "mail/ndb/tree_page.h"
#include "platform/large_pages.h"

namespace ndb {

NdbFile::NdbFile(std::unique_ptr<ByteSource> source, const FileHeader& header)
    : source_(std::move(source)), header_(header) {}

NdbFile::~NdbFile() = default;

std::unique_ptr<NdbFile> NdbFile::Open(const std::filesystem::path& path, std::string& refusal) {
  std::unique_ptr<ByteSource> source = OpenFileSource(path, refusal);
  if (!source) return nullptr;
  auto cached = std::make_unique<RunCachedSource>(std::move(source));
  const RunCachedSource* runs = cached.get();
  return Open(std::move(cached), runs, refusal);
}

std::unique_ptr<NdbFile> NdbFile::Open(std::unique_ptr<ByteSource> source, std::string& refusal) {
  return Open(std::move(source), nullptr, refusal);
}

NdbFile::RunHold::RunHold(const NdbFile& file) : runs_(file.runs_) {
  if (runs_) runs_->Hold();
}

NdbFile::RunHold::~RunHold() {
  if (runs_) runs_->Release();
}

std::unique_ptr<NdbFile> NdbFile::Open(std::unique_ptr<ByteSource> source, const RunCachedSource* runs,
                                       std::string& refusal) {
  std::array<uint8_t, kHeaderBytes> bytes{};
  size_t available = static_cast<size_t>(std::min<uint64_t>(source->Size(), bytes.size()));
  if (!source->ReadAt(0, std::span(bytes.data(), available))) {
    refusal = "cannot read the header";
    return nullptr;
  }
  auto header = ParseFileHeader(std::span(bytes.data(), available), source->Size(), refusal);
  if (!header) return nullptr;
  std::unique_ptr<NdbFile> file(new NdbFile(std::move(source), *header));
  file->runs_ = runs;
  try {
    // The B-tree walk reads its pages through the runs.
    const RunHold hold(*file);
    file->LoadTrees();
  } catch (const FormatError& error) {
    refusal = error.what();
    return nullptr;
  }
  return file;
}

// Lists the leaf pages below `ref` in order, reading only the pages above them; levels must
// fall by one per step, so no page is reached twice on one path and the walk ends. A leaf is
// checked when it is read.
void NdbFile::CollectLeafPages(const PageRef& ref, uint8_t pageType, int expectedLevel,
                               unsigned depth, std::vector<PageRef>& leaves) {
  if (depth > kMaxTreeDepth) throw FormatError("B-tree too deep");
  if (pagesLeft_ == 0) throw FormatError("B-tree pages repeat");
  --pagesLeft_;
  if (expectedLevel == 0) {
    leaves.push_back(ref);
    return;
  }
  const FormatLayout& layout = LayoutOf(header_.format);
  TreePage page;
  ReadTreePage(*source_, layout, ref, pageType, expectedLevel, page);
  if (page.level == 0) {
    leaves.push_back(ref);
    return;
  }
  unsigned width = layout.width;
  for (unsigned i = 0; i < page.count; ++i) {
    const uint8_t* entry = page.Entry(i);
    PageRef child{LoadLe(entry + width, width), LoadLe(entry + 2 * width, width)};
    CollectLeafPages(child, pageType, page.level - 1, depth + 1, leaves);
  }
}

void NdbFile::LoadTrees() {
  const FormatLayout& layout = LayoutOf(header_.format);
  unsigned width = layout.width;
  pagesLeft_ = source_->Size() / layout.pageSize;
  std::vector<PageRef> leaves;
  CollectLeafPages(header_.nodeTreeRoot, kPageTypeNodeTree, -1, 0, leaves);
  // Room for full leaves at once: untouched room costs no memory.
  try {
    platform::ReserveOnLargePages(nodes_, leaves.size() * (layout.pageMetaAt / (4 * width)));
  } catch (const std::bad_alloc&) {
    // The entries are then added one by one.
  }
  TreePage page;
  for (const PageRef& leaf : leaves) {
    ReadTreePage(*source_, layout, leaf, kPageTypeNodeTree, 0, page);
    for (unsigned i = 0; i < page.count; ++i) {
      const uint8_t* entry = page.Entry(i);
      nodes_.push_back({static_cast<uint32_t>(LoadLe(entry, 4)), LoadLe(entry + width, width),
                        LoadLe(entry + 2 * width, width),
                        static_cast<uint32_t>(LoadLe(entry + 3 * width, 4))});
    }
  }
  StableSortUnlessSorted(nodes_, [](const NodeEntry& a, const NodeEntry& b) { return a.nid < b.nid; });
  // The block tree is read as blocks are asked for; its root is checked now.
  TreePage root;
  ReadTreePage(*source_, layout, header_.blockTreeRoot, kPageTypeBlockTree, -1, root);
  blocks_ = std::make_unique<BlockIndex>(*source_, header_.format, header_.blockTreeRoot);
}

const NodeEntry* NdbFile::FindNode(uint32_t nid) const {
  auto it = std::lower_bound(nodes_.begin(), nodes_.end(), nid,
                             [](const NodeEntry& entry, uint32_t key) { return entry.nid < key; });
  return it != nodes_.end() && it->nid == nid ? &*it : nullptr;
}

std::optional<BlockEntry> NdbFile::FindBlock(uint64_t bid) const { return blocks_->Find(bid); }

const std::vector<BlockEntry>& NdbFile::Blocks() const { return blocks_->All(); }

}  // namespace ndb
