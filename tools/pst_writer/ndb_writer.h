// The node database layer: data blocks with trailers, XBLOCK/XXBLOCK trees, subnode trees, the
// node and block B-trees, the allocation maps and the file header of a Unicode PST.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "mail/ndb/ndb_types.h"
#include "tools/pst_writer/byte_buffer.h"
#include "tools/pst_writer/file_layout.h"
#include "tools/pst_writer/output_file.h"
#include "tools/pst_writer/spilled_sort.h"
#include "tools/pst_writer/work_file.h"

namespace pstwriter {

constexpr size_t kMaxBlockData = 8176;  // 8 KiB block less its trailer
constexpr size_t kBlockTrailerSize = 16;

// The node, block and subnode records are the ones the reader reads.
using ndb::BlockEntry;
using ndb::NodeEntry;
using ndb::PageRef;
using ndb::SubnodeEntry;

class NdbWriter {
 public:
  explicit NdbWriter(const std::filesystem::path& path);

  // One block of at most kMaxBlockData bytes.
  uint64_t WriteBlock(ByteView data, bool internal = false);
  // Any amount of data: cut into full blocks under an XBLOCK or XXBLOCK when needed.
  uint64_t WriteStream(ByteView data);
  // Blocks of their own sizes (heap pages, table rows) under one identifier.
  uint64_t WriteBlocks(const std::vector<Bytes>& blocks);
  // The same with the blocks made one at a time by `blockAt` (0 to count - 1, at least one).
  uint64_t WriteBlocks(size_t count, const std::function<Bytes(size_t)>& blockAt);
  // The SLBLOCK (and SIBLOCK) tree of a node's subnodes; 0 when there are none.
  uint64_t WriteSubnodeTree(std::vector<SubnodeEntry> entries);

  void AddNode(const NodeEntry& node);
  // Writes the B-trees, the maps and the header, and closes the file.
  void Finish();

 private:
  uint64_t NextBid(bool internal);
  uint64_t WriteBlockTree(std::vector<uint64_t> bids, std::vector<uint64_t> sizes);
  // The B-tree over the leaf entries, in key order; returns its root page.
  template <size_t kEntrySize>
  PageRef WriteBTree(uint8_t pageType, SpilledSort<kEntrySize>& leafEntries);
  PageRef WritePage(uint8_t pageType, Bytes body);
  void WriteMapPages();
  void WriteHeader(const PageRef& nodeRoot, const PageRef& blockRoot);

  OutputFile file_;
  SpaceAllocator space_;
  uint64_t nextBidCounter_ = 1;
  uint64_t nextPageBid_ = 1;
  // The B-trees' leaf entries as they go to disk, kept in a work file beside the output.
  WorkFile work_;
  SpilledSort<32> nodes_;
  SpilledSort<24> blocks_;
  std::array<uint32_t, 32> nextNodeIndexes_;
};

}  // namespace pstwriter
