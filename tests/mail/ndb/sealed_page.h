// Gives a B-tree page made or changed by a test the block id and checksum of a sound page.
#pragma once

#include <cstdint>

#include "mail/ndb/format_layout.h"
#include "mail/ndb/tree_page.h"

namespace ndbtest {

inline void SealTreePage(uint8_t* page, const ndb::FormatLayout& layout, uint64_t bid) {
  for (unsigned i = 0; i < layout.width; ++i) page[layout.pageBidAt + i] = static_cast<uint8_t>(bid >> (8 * i));
  ndb::StoreTreePageChecksum(page, layout);
}

// The block id the page at `offset` of `file` carries.
template <typename Bytes>
uint64_t TreePageBidOf(const Bytes& file, uint64_t offset, const ndb::FormatLayout& layout) {
  uint64_t bid = 0;
  for (unsigned i = 0; i < layout.width; ++i) bid |= uint64_t{file[offset + layout.pageBidAt + i]} << (8 * i);
  return bid;
}

}  // namespace ndbtest
