// Values kept beside a node's heap: a heap item, or a subnode of the node when the reference
// (HNID) is a node id.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mail/ndb/ndb_file.h"
#include "mail/ndb/property_context.h"

namespace ndb {

// The bytes an HNID names, in the blocks they are stored in: one heap item, or the data
// blocks of a subnode; none for 0. Raises FormatError for a missing item or subnode.
std::vector<Bytes> ReadHnidBlocks(const NdbFile& file, const HeapOnNode& heap,
                                  const SubnodeIndex& subnodes, uint32_t hnid);
// Hands the bytes an HNID names to `consume` piece by piece (NdbFile::StreamData for a
// subnode's data); returns the count handed over.
uint64_t StreamHnid(const NdbFile& file, const HeapOnNode& heap, const SubnodeIndex& subnodes,
                    uint32_t hnid, const NdbFile::DataConsumer& consume);
// The size of the value an HNID names, without reading a subnode's data blocks.
uint64_t HnidValueSize(const NdbFile& file, const HeapOnNode& heap, const SubnodeIndex& subnodes,
                       uint32_t hnid);
// The blocks joined.
Bytes JoinBlocks(std::vector<Bytes> blocks);

// Whether an HNID names a heap item (else a subnode).
constexpr bool IsHeapId(uint32_t hnid) { return (hnid & 0x1F) == 0; }

}  // namespace ndb
