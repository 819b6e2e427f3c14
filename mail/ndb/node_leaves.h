// Reading the leaf level of the node B-tree: the nodes its pages list, and the node ids of the
// pages that could not be read whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/ndb/byte_source.h"
#include "mail/ndb/format_layout.h"
#include "mail/ndb/ndb_types.h"

namespace ndb {

// A place of the leaf level, in key order, as the walk from the root found it: the page its
// parent names and the node ids the page may list, [low, high]; or a page above the leaves
// that could not be read, standing for the leaves below it.
struct NodeLeaf {
  PageRef ref;
  uint64_t low = 0;
  uint64_t high = 0;
  std::string unreadable;  // why the page above could not be read; empty for a leaf
};

// Node ids, [first, last].
struct NodeIdRange {
  uint32_t first = 0;
  uint32_t last = 0;
};

// Whether one of `ranges` (ordered and apart) holds `nid`.
bool RangesHold(const std::vector<NodeIdRange>& ranges, uint32_t nid);
// Orders the ranges and joins those that overlap or touch.
void MergeRanges(std::vector<NodeIdRange>& ranges);

struct LeafLevel {
  std::vector<NodeEntry> nodes;      // ordered by node id, each id once
  std::vector<NodeIdRange> lost;     // ordered and apart
  std::vector<NodeIdRange> suspect;  // the ids of leaves read despite their checksum, ordered and apart
  std::string firstLoss;             // why the first page lost could not be read
};

// Reads the leaves of `places` into `level` (its nodes may hold room reserved for them). A
// leaf is read when its type, level and entries fit; its entries count when they lie inside
// its ids in order, and when some do not, the others count each once. A leaf that fails its
// checksum counts only when all of its entries do, and then without those that do not fit
// their parent (a folder read or lost for a node a folder holds, none for another), whose
// index's ids are lost; its ids are suspect, and a folder of them that a node of a sound
// leaf names as its parent and no page lists is lost with its index's ids. A page whose
// trailer names another leaf is read as that leaf, with its ids, unless that leaf was read in
// its own place (the page is then a copy); one whose trailer names no leaf is read as the leaf its parent names when it
// holds its checksum. What no page gave is lost: the ids of each place not read whole, within
// the ids found around it, and the ids of entries that did not count.
void ReadLeafLevel(const ByteSource& source, const FormatLayout& layout, const std::vector<NodeLeaf>& places,
                   LeafLevel& level);

}  // namespace ndb
