// Opening the node database: the header and a full walk of both B-trees.
#include "mail/ndb/ndb_file.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>

#include "mail/ndb/file_header.h"
#include "mail/ndb/folder_contents.h"
#include "mail/ndb/folder_messages.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/run_cached_source.h"
#include "mail/ndb/tree_page.h"
#include "platform/large_pages.h"

namespace ndb {
namespace {

// A root of either B-tree that cannot be read: no node or block of the file can be found.
class UnreadableRoot : public FormatError {
 public:
  using FormatError::FormatError;
};

std::string NodeRootCause(const FormatError& error) {
  return std::string("the root of the node B-tree cannot be read (") + error.what() + ")";
}

}  // namespace

NdbFile::NdbFile(std::unique_ptr<ByteSource> source, const FileHeader& header)
    : source_(std::move(source)), header_(header) {}

NdbFile::~NdbFile() = default;

std::unique_ptr<NdbFile> NdbFile::Open(const std::filesystem::path& path, std::string& refusal,
                                       bool* rootDamaged) {
  if (rootDamaged) *rootDamaged = false;
  std::unique_ptr<ByteSource> source = OpenFileSource(path, refusal);
  if (!source) return nullptr;
  auto cached = std::make_unique<RunCachedSource>(std::move(source));
  const RunCachedSource* runs = cached.get();
  return Open(std::move(cached), runs, refusal, rootDamaged);
}

std::unique_ptr<NdbFile> NdbFile::Open(std::unique_ptr<ByteSource> source, std::string& refusal,
                                       bool* rootDamaged) {
  return Open(std::move(source), nullptr, refusal, rootDamaged);
}

NdbFile::RunHold::RunHold(const NdbFile& file) : runs_(file.runs_) {
  if (runs_) runs_->Hold();
}

NdbFile::RunHold::~RunHold() {
  if (runs_) runs_->Release();
}

std::unique_ptr<NdbFile> NdbFile::Open(std::unique_ptr<ByteSource> source, const RunCachedSource* runs,
                                       std::string& refusal, bool* rootDamaged) {
  if (rootDamaged) *rootDamaged = false;
  std::array<uint8_t, kHeaderBytes> bytes{};
  size_t available = static_cast<size_t>(std::min<uint64_t>(source->Size(), bytes.size()));
  if (!source->ReadAt(0, std::span(bytes.data(), available))) {
    refusal = "cannot read the header";
    return nullptr;
  }
  // A root outside the file (one cut short) cannot be read either.
  auto header = ParseFileHeader(std::span(bytes.data(), available), source->Size(), refusal, rootDamaged);
  if (!header) return nullptr;
  std::unique_ptr<NdbFile> file(new NdbFile(std::move(source), *header));
  file->runs_ = runs;
  try {
    // The B-tree walk reads its pages through the runs.
    const RunHold hold(*file);
    file->LoadTrees();
  } catch (const UnreadableRoot& error) {
    refusal = error.what();
    if (rootDamaged) *rootDamaged = true;
    return nullptr;
  } catch (const FormatError& error) {
    refusal = error.what();
    return nullptr;
  }
  return file;
}

// Lists the places of the leaf level below `ref` in order, reading only the pages above them;
// levels must fall by one per step, so no page is reached twice on one path and the walk ends.
// A leaf is checked when it is read.
void NdbFile::CollectLeafPages(const PageRef& ref, int expectedLevel, unsigned depth, uint64_t low,
                               uint64_t high, std::vector<NodeLeaf>& leaves) {
  if (depth > kMaxTreeDepth) throw FormatError("B-tree too deep");
  if (pagesLeft_ == 0) throw FormatError("B-tree pages repeat");
  --pagesLeft_;
  if (expectedLevel == 0) {
    leaves.push_back({ref, low, high, {}});
    return;
  }
  const FormatLayout& layout = LayoutOf(header_.format);
  TreePage page;
  try {
    ReadTreePage(*source_, layout, ref, kPageTypeNodeTree, expectedLevel, page);
  } catch (const FormatError& error) {
    if (depth == 0) throw UnreadableRoot(NodeRootCause(error));
    leaves.push_back({ref, low, high, error.what()});
    return;
  }
  if (page.level == 0) {
    leaves.push_back({ref, low, high, {}});
    return;
  }
  // The keys of a page that fails its checksum may be damaged: they do not bound its children.
  const bool keysHold = page.checksumHolds;
  unsigned width = layout.width;
  for (unsigned i = 0; i < page.count; ++i) {
    const uint8_t* entry = page.Entry(i);
    PageRef child{LoadLe(entry + width, width), LoadLe(entry + 2 * width, width)};
    if (!keysHold) {
      CollectLeafPages(child, page.level - 1, depth + 1, low, high, leaves);
      continue;
    }
    // A child holds the ids from its key up to the next child's key.
    const uint64_t childLow = depth == 0 && i == 0 ? 0 : LoadLe(entry, width);
    const uint64_t nextLow = i + 1 < page.count ? LoadLe(page.Entry(i + 1), width) : 0;
    const uint64_t childHigh = i + 1 < page.count ? std::max<uint64_t>(nextLow, 1) - 1 : high;
    CollectLeafPages(child, page.level - 1, depth + 1, childLow, std::max(childLow, childHigh), leaves);
  }
}

void NdbFile::LoadTrees() {
  const FormatLayout& layout = LayoutOf(header_.format);
  unsigned width = layout.width;
  pagesLeft_ = source_->Size() / layout.pageSize;
  std::vector<NodeLeaf> leaves;
  CollectLeafPages(header_.nodeTreeRoot, -1, 0, 0, UINT64_MAX, leaves);
  LeafLevel level;
  // Room for full leaves at once: untouched room costs no memory.
  try {
    platform::ReserveOnLargePages(level.nodes, leaves.size() * (layout.pageMetaAt / (4 * width)));
  } catch (const std::bad_alloc&) {
    // The entries are then added one by one.
  }
  ReadLeafLevel(*source_, layout, leaves, level);
  nodes_ = std::move(level.nodes);
  lostNodes_ = std::move(level.lost);
  suspectNodes_ = std::move(level.suspect);
  // A tree of which no page below the root reads is refused as a damaged one; a root that is
  // a leaf and does not read leaves nothing to read.
  if (nodes_.empty() && !lostNodes_.empty()) {
    if (leaves.size() == 1 && leaves.front().ref.offset == header_.nodeTreeRoot.offset) {
      throw UnreadableRoot(NodeRootCause(FormatError(level.firstLoss)));
    }
    throw FormatError(level.firstLoss);
  }
  // The block tree is read as blocks are asked for; its root is checked now.
  TreePage root;
  try {
    ReadTreePage(*source_, layout, header_.blockTreeRoot, kPageTypeBlockTree, -1, root);
  } catch (const FormatError& error) {
    throw UnreadableRoot(std::string("the root of the block B-tree cannot be read (") + error.what() + ")");
  }
  blocks_ = std::make_unique<BlockIndex>(*source_, header_.format, header_.blockTreeRoot);
}

bool NdbFile::LostWithAPage(uint32_t nid) const { return RangesHold(lostNodes_, nid) && !FindNode(nid); }

bool NdbFile::MissingFromASuspectLeaf(uint32_t nid) const {
  return RangesHold(suspectNodes_, nid) && !RangesHold(lostNodes_, nid) && !FindNode(nid);
}

const NodeEntry* NdbFile::FindNode(uint32_t nid) const {
  auto it = std::lower_bound(nodes_.begin(), nodes_.end(), nid,
                             [](const NodeEntry& entry, uint32_t key) { return entry.nid < key; });
  return it != nodes_.end() && it->nid == nid ? &*it : nullptr;
}

std::optional<BlockEntry> NdbFile::FindBlock(uint64_t bid) const { return blocks_->Find(bid); }

const std::vector<BlockEntry>& NdbFile::Blocks() const { return blocks_->All(); }

}  // namespace ndb
