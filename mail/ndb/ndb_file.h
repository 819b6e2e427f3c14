// A read-only node database over a mailbox file: its node B-tree held in memory, its block
// B-tree read as blocks are asked for, decoded data blocks, data trees and subnode trees.
// Every structure read is checked against the file; a contradiction raises FormatError. A
// page of the node B-tree below its root that cannot be read costs the nodes it held alone
// (ReadLeafLevel); a node id listed twice is read once.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mail/ndb/block_index.h"
#include "mail/ndb/byte_source.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/ndb_types.h"
#include "mail/ndb/node_leaves.h"

namespace ndb {

class FolderMessageIndex;
class LostMessageIndex;
class RunCachedSource;

class NdbFile {
 public:
  // Null with `refusal` set when the file is not a mailbox this reader supports or its
  // B-trees are damaged; callers then use another reader. `rootDamaged`, when given, tells
  // whether the refusal is a root of the node or block B-tree that cannot be read or lies
  // outside the file, which leaves no node or block of the file to be found.
  static std::unique_ptr<NdbFile> Open(const std::filesystem::path& path, std::string& refusal,
                                       bool* rootDamaged = nullptr);
  static std::unique_ptr<NdbFile> Open(std::unique_ptr<ByteSource> source, std::string& refusal,
                                       bool* rootDamaged = nullptr);
  ~NdbFile();

  // While one lives, the small reads of a file opened by path are served from a few cached
  // runs of it; the runs are dropped with the last one.
  class RunHold {
   public:
    explicit RunHold(const NdbFile& file);
    ~RunHold();
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

   private:
    const RunCachedSource* runs_;
  };

  const FileHeader& Header() const { return header_; }
  // Every node of the file, ordered by node id.
  const std::vector<NodeEntry>& Nodes() const { return nodes_; }
  // Every block of the file, ordered by block id: the whole block B-tree, read on the first
  // call.
  const std::vector<BlockEntry>& Blocks() const;
  const NodeEntry* FindNode(uint32_t nid) const;
  // The node ids, [first, last], of the node B-tree's pages that could not be read, or were
  // read only in part (entries out of order, repeated or outside the page's ids), ordered and
  // apart; a node of such ids that Nodes() lacks was lost there (LostWithAPage).
  using LostNodeRange = NodeIdRange;
  const std::vector<LostNodeRange>& LostNodeRanges() const { return lostNodes_; }
  // Whether the node of this id was lost with a page of the node B-tree: a page that could not
  // be read whole would have listed it, and no page does.
  bool LostWithAPage(uint32_t nid) const;
  // The node ids, [first, last], of the node B-tree's leaves read despite their checksum, whose
  // count of entries may be damaged, ordered and apart.
  const std::vector<NodeIdRange>& SuspectNodeRanges() const { return suspectNodes_; }
  // Whether a leaf read despite its checksum would have listed the node of this id, which no
  // page lists and which is not LostWithAPage.
  bool MissingFromASuspectLeaf(uint32_t nid) const;
  // Whether a leaf read despite its checksum lists the node of this id, whose entry may then
  // be damaged.
  bool ListedOnASuspectLeaf(uint32_t nid) const { return RangesHold(suspectNodes_, nid) && FindNode(nid); }
  // Whether nodes may be missing: a page was not read whole, or read despite its checksum.
  bool NodesMayBeMissing() const { return !lostNodes_.empty() || !suspectNodes_.empty(); }
  // The message nodes of each folder, found on the first call (which may come from any
  // thread) and kept with the file.
  const FolderMessageIndex& MessagesByFolder() const;
  // What each folder lost with pages not read whole, each folder's read on its first ask
  // (from any thread) and kept with the file.
  const LostMessageIndex& LostMessages() const;
  // Reads the pages of the block B-tree on the way to the block when they are not cached;
  // nullopt when the tree holds no such block; raises FormatError on a damaged page.
  std::optional<BlockEntry> FindBlock(uint64_t bid) const;

  // The decoded bytes of one block.
  Bytes ReadBlock(uint64_t bid) const;
  // The data blocks of a value in order: one block, or the leaves of its XBLOCK/XXBLOCK tree;
  // none for block id 0 (a node without data).
  std::vector<Bytes> ReadDataBlocks(uint64_t bid) const;
  // The same into `blocks`, reusing the room of the blocks it holds; `leaves` is room for the
  // data tree's leaves.
  void ReadDataBlocks(uint64_t bid, std::vector<Bytes>& blocks, std::vector<BlockEntry>& leaves) const;
  // The leaf blocks of a value's data tree in order, found without reading them; none for
  // block id 0.
  std::vector<BlockEntry> DataLeaves(uint64_t bid) const;
  // The decoded bytes of one of those leaves.
  Bytes ReadDataLeaf(const BlockEntry& leaf) const { return ReadFoundBlock(leaf); }
  // The whole value: the data blocks joined.
  Bytes ReadData(uint64_t bid) const;
  // Hands a value's decoded bytes to `consume` in order, piece by piece: adjacent blocks of
  // its data tree are read together, in runs of at most kDataRunBytes, so a large value is
  // never held whole (and a run's buffer stays below the size the allocator maps afresh for
  // each call). Returns the count handed over, which equals DataSize.
  using DataConsumer = std::function<void(std::span<const uint8_t>)>;
  static constexpr size_t kDataRunBytes = size_t{64} << 10;
  uint64_t StreamData(uint64_t bid, const DataConsumer& consume) const;
  // Hands the blocks of `blocks` at the positions `order` gives, ordered by offset, decoded to
  // `consume` with their position. They are read straight from the file (cached runs are passed
  // by), blocks less than kBlockGapBytes apart in one read of kDataRunBytes at most: the file is
  // read from its disk in pages anyway, and a read costs more than the bytes of a page, yet no
  // more than a page between two blocks is read. A block that cannot be read or does not match
  // its entry is not handed over.
  // Each block at `alongside->order` (ordered by offset as well) that lies wholly inside one of
  // those reads costs no read of its own: its first kBlockHeadBytes, decoded (fewer when it is
  // shorter), go to `wanted` with its position, and where that answers true the block, checked
  // and decoded whole, to `alongside->consume`. Blocks stored deflated are passed by. Calls may
  // run side by side on several threads.
  using BlockConsumer = std::function<void(uint32_t, std::span<const uint8_t>)>;
  struct BlocksAlongside {
    std::span<const uint32_t> order;
    std::function<bool(uint32_t, std::span<const uint8_t>)> wanted;
    BlockConsumer consume;
  };
  static constexpr uint64_t kBlockGapBytes = 4096;
  static constexpr size_t kBlockHeadBytes = 4;
  void ReadBlocksInFileOrder(std::span<const BlockEntry> blocks, std::span<const uint32_t> order,
                             const BlockConsumer& consume, const BlocksAlongside* alongside = nullptr) const;
  // The size a value declares: its block's, or the total its data tree names; 0 for block
  // id 0. Reading the value checks it.
  uint64_t DataSize(uint64_t bid) const;
  // The entries of a subnode tree (SLBLOCK, or SIBLOCK over SLBLOCKs), ordered as stored.
  std::vector<SubnodeEntry> ReadSubnodes(uint64_t bid) const;

 private:
  NdbFile(std::unique_ptr<ByteSource> source, const FileHeader& header);
  // `runs`, when given, is `source`.
  static std::unique_ptr<NdbFile> Open(std::unique_ptr<ByteSource> source, const RunCachedSource* runs,
                                       std::string& refusal, bool* rootDamaged);
  void LoadTrees();
  // Lists the places of the leaf level below `ref` in key order, each with the ids below it
  // (`low` to `high`); a page below the root that cannot be read stands for its leaves.
  void CollectLeafPages(const PageRef& ref, int expectedLevel, unsigned depth, uint64_t low, uint64_t high,
                        std::vector<NodeLeaf>& leaves);
  // The leaf blocks of a data tree in order. `expectedLevel` is -1 at the top of a value,
  // then the level the parent promised; a sound tree's blocks fit in the file once each, so
  // `bytesLeft` stops trees that repeat blocks.
  void CollectDataLeaves(uint64_t bid, int expectedLevel, std::vector<BlockEntry>& out,
                         uint64_t& bytesLeft) const;
  // Checks a block read whole (data, padding, trailer) against its entry and decodes its data
  // in place; returns the data, inflated into `inflated` when the block is stored deflated.
  std::span<const uint8_t> FinishBlock(const BlockEntry& entry, std::span<uint8_t> stored,
                                       Bytes& inflated) const;
  // Hands on the blocks of `alongside` from `next` on that lie wholly inside `run`, read from
  // `start`, as ReadBlocksInFileOrder tells; `next` ends at the first block beyond the run.
  void HandBlocksAlongside(std::span<const BlockEntry> blocks, const BlocksAlongside& alongside, uint64_t start,
                           std::span<const uint8_t> run, size_t& next, Bytes& whole, Bytes& inflated) const;
  // The decoded bytes of the block an entry found.
  Bytes ReadFoundBlock(const BlockEntry& entry) const;
  // The same into `bytes`, reusing its room.
  void ReadFoundBlock(const BlockEntry& entry, Bytes& bytes) const;
  bool IsDeflated(const BlockEntry& entry) const;
  // The bytes of data a block holds once decoded and inflated.
  uint64_t DataBytesOf(const BlockEntry& entry) const;
  // The bytes the block takes in the file, trailer and padding included.
  uint64_t Footprint(const BlockEntry& entry) const;
  void CollectSubnodes(uint64_t bid, int expectedLevel, std::vector<SubnodeEntry>& out) const;
  unsigned Width() const { return LayoutOf(header_.format).width; }
  // The largest value the file can hold: its size, or what its deflated blocks may inflate to.
  uint64_t MaxValueSize() const;

  std::unique_ptr<ByteSource> source_;
  const RunCachedSource* runs_ = nullptr;  // source_ when it caches runs
  FileHeader header_;
  std::vector<NodeEntry> nodes_;
  std::vector<LostNodeRange> lostNodes_;
  std::vector<NodeIdRange> suspectNodes_;
  std::unique_ptr<BlockIndex> blocks_;
  uint64_t pagesLeft_ = 0;  // a sound tree reads each page once
  mutable std::once_flag messagesByFolderOnce_;
  mutable std::unique_ptr<FolderMessageIndex> messagesByFolder_;
  mutable std::once_flag lostMessagesOnce_;
  mutable std::unique_ptr<LostMessageIndex> lostMessages_;
};

// Internal blocks (trees of blocks) carry this bit in their id; they are never encoded.
constexpr uint64_t kInternalBlockBit = 0x2;

}  // namespace ndb
