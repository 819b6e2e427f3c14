// The sizes and offsets in which the file formats differ: id width, B-tree pages, block
// trailers and alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mail/ndb/ndb_types.h"

namespace ndb {

struct FormatLayout {
  unsigned width;            // bytes of ids and offsets
  size_t pageSize;           // of a B-tree page
  size_t pageMetaAt;         // entry count, maximum, entry size, level
  unsigned pageCountWidth;   // bytes of the entry count and of the maximum
  size_t pageTrailerAt;      // page type, repeated; the page's checksum covers the bytes before
  size_t pageCrcAt;          // the page's checksum
  size_t pageBidAt;          // the page's own block id
  size_t blockTrailerSize;
  size_t blockAlignment;     // of blocks and pages in the file
  size_t maxBlockSize;       // a stored block with its trailer, aligned
  size_t blockEntrySize;     // of a leaf entry of the block B-tree
  // Block entries and trailers carry the inflated size; a block stored shorter than that
  // holds its data deflated.
  bool deflatedBlocks;
};

const FormatLayout& LayoutOf(FileFormat format);

// Bytes a block of `size` stored bytes takes in the file, its trailer and padding included.
inline uint64_t BlockFootprint(const FormatLayout& layout, uint64_t size) {
  uint64_t raw = size + layout.blockTrailerSize;
  return (raw + layout.blockAlignment - 1) / layout.blockAlignment * layout.blockAlignment;
}

}  // namespace ndb
