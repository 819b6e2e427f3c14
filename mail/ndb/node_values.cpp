// Heap items and subnode values named by HNIDs.
#include "mail/ndb/node_values.h"

#include <algorithm>

namespace ndb {

// The first call reads the subnode tree, sorts it by node id and keeps it; later calls only
// binary-search the kept list. If ReadSubnodes throws, entries_ stays unset, so the next call
// reads the tree again.
const SubnodeEntry* SubnodeIndex::Find(uint32_t nid) const {
  if (!entries_) {
    std::vector<SubnodeEntry> entries = file_.ReadSubnodes(subnodeBid_);
    // The sort is stable, so entries sharing an id keep their stored order and lower_bound finds
    // the first of them.
    StableSortUnlessSorted(entries, [](const SubnodeEntry& a, const SubnodeEntry& b) { return a.nid < b.nid; });
    entries_ = std::move(entries);
  }
  auto it = std::lower_bound(entries_->begin(), entries_->end(), nid,
                             [](const SubnodeEntry& entry, uint32_t key) { return entry.nid < key; });
  // The pointer is into the kept vector, which is never refilled once set, so it lasts as long as
  // the index.
  return it != entries_->end() && it->nid == nid ? &*it : nullptr;
}

const SubnodeEntry& SubnodeIndex::Require(uint32_t nid) const {
  const SubnodeEntry* entry = Find(nid);
  if (!entry) throw FormatError("missing subnode");
  return *entry;
}

// There are three cases: HNID 0 gives no blocks, a heap id gives one block, and any other value
// gives the data blocks of the subnode with that id.
std::vector<Bytes> ReadHnidBlocks(const NdbFile& file, const HeapOnNode& heap,
                                  const SubnodeIndex& subnodes, uint32_t hnid) {
  std::vector<Bytes> blocks;
  if (hnid == 0) return blocks;
  if (IsHeapId(hnid)) {
    std::span<const uint8_t> item = heap.Item(hnid);
    // The item is copied because the span points into the heap's own blocks.
    blocks.emplace_back(item.begin(), item.end());
    return blocks;
  }
  return file.ReadDataBlocks(subnodes.Require(hnid).dataBid);
}

// Uses the same three cases as ReadHnidBlocks; a heap item is handed over whole in one call.
uint64_t StreamHnid(const NdbFile& file, const HeapOnNode& heap, const SubnodeIndex& subnodes,
                    uint32_t hnid, const NdbFile::DataConsumer& consume) {
  if (hnid == 0) return 0;
  if (IsHeapId(hnid)) {
    std::span<const uint8_t> item = heap.Item(hnid);
    consume(item);
    return item.size();
  }
  return file.StreamData(subnodes.Require(hnid).dataBid, consume);
}

uint64_t HnidValueSize(const NdbFile& file, const HeapOnNode& heap, const SubnodeIndex& subnodes,
                       uint32_t hnid) {
  if (hnid == 0) return 0;
  if (IsHeapId(hnid)) return heap.Item(hnid).size();
  // For a subnode, the size comes from DataSize without reading the data blocks.
  return file.DataSize(subnodes.Require(hnid).dataBid);
}

// Taking the vector by value lets a single block be moved out with no copy. For more blocks the
// sizes are summed first, so the buffer is allocated once; blocks of 3 and 5 bytes reserve 8.
Bytes JoinBlocks(std::vector<Bytes> blocks) {
  if (blocks.empty()) return {};
  if (blocks.size() == 1) return std::move(blocks.front());
  Bytes joined;
  size_t total = 0;
  for (const Bytes& block : blocks) total += block.size();
  joined.reserve(total);
  for (const Bytes& block : blocks) joined.insert(joined.end(), block.begin(), block.end());
  return joined;
}

}  // namespace ndb
