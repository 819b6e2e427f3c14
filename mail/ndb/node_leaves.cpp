// Reading the node B-tree's leaf pages: each checked against the place its parent gives it, a
// page found in another leaf's place read as that leaf, and the ids of what was not read noted.
#include "mail/ndb/node_leaves.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "mail/ndb/tree_page.h"

namespace ndb {
namespace {

constexpr uint64_t kNoneFound = UINT64_MAX;

class LeafLevelReader {
 public:
  LeafLevelReader(const ByteSource& source, const FormatLayout& layout, const std::vector<NodeLeaf>& places,
                  LeafLevel& level)
      : source_(source), layout_(layout), places_(places), level_(level), outcomes_(places.size()) {}

  void Run() {
    TreePage page;
    std::vector<Misnamed> misnamed;
    for (size_t place = 0; place < places_.size(); ++place) {
      if (!places_[place].unreadable.empty()) {
        outcomes_[place].cause = places_[place].unreadable;
        continue;
      }
      if (!ReadAt(place, page)) continue;
      if (page.bid != places_[place].ref.bid) {
        misnamed.push_back({place, page.bid});
        continue;
      }
      Add(page, place, true);
    }
    ReadMisnamed(misnamed, page);
    std::vector<NodeEntry>& nodes = level_.nodes;
    if (outOfSequence_) {
      const auto byNid = [](const NodeEntry& a, const NodeEntry& b) { return a.nid < b.nid; };
      std::stable_sort(nodes.begin(), nodes.end(), byNid);
      nodes.erase(std::unique(nodes.begin(), nodes.end(),
                              [](const NodeEntry& a, const NodeEntry& b) { return a.nid == b.nid; }),
                  nodes.end());
    }
    LoseWhatWasNotRead();
    MergeRanges(level_.suspect);
    LoseFoldersMissingFromSuspectLeaves();
    LoseEntriesThatDoNotFit();
  }

 private:
  struct Outcome {
    bool read = false;   // a page was read as this place's leaf
    bool whole = false;  // and every entry of it counted
    std::string cause;   // why not, when not read whole
    uint64_t lowestFound = kNoneFound;
    uint64_t highestFound = 0;
  };
  // A page whose trailer names another block id than its parent gives its place.
  struct Misnamed {
    size_t place;
    uint64_t bid;
  };

  bool ReadAt(size_t place, TreePage& page) {
    try {
      ReadStoredTreePage(source_, layout_, places_[place].ref.offset, kPageTypeNodeTree, 0, page);
      return true;
    } catch (const FormatError& error) {
      outcomes_[place].cause = error.what();
      return false;
    }
  }

  // Adds the entries of `page` read as the leaf of `place`. In sequence, the place follows the
  // last one added, whose ids its own lie above.
  void Add(const TreePage& page, size_t place, bool inSequence) {
    const NodeLeaf& leaf = places_[place];
    Outcome& outcome = outcomes_[place];
    std::vector<NodeEntry>& nodes = level_.nodes;
    const size_t first = nodes.size();
    const uint64_t low = std::max(leaf.low, inSequence && first > 0 ? uint64_t{nodes.back().nid} + 1 : 0);
    // A page that fails its checksum is trusted as a whole or not at all.
    if (!page.checksumHolds && !KeysRiseWithin(page, 4, {low, leaf.high})) {
      outcome.cause = "B-tree leaf fails its checksum";
      for (unsigned i = 0; i < page.count; ++i) dropped_.push_back(static_cast<uint32_t>(LoadLe(page.Entry(i), 4)));
      return;
    }
    if (!page.checksumHolds) {
      level_.suspect.push_back({Clipped(low), Clipped(leaf.high)});
      for (unsigned i = 0; i < page.count; ++i) unsealed_.push_back(static_cast<uint32_t>(LoadLe(page.Entry(i), 4)));
    }
    const unsigned width = layout_.width;
    bool inOrder = true;
    for (unsigned i = 0; i < page.count; ++i) {
      const uint8_t* entry = page.Entry(i);
      const uint64_t nid = LoadLe(entry, 4);
      if (nid < low || nid > leaf.high) {
        inOrder = false;
        dropped_.push_back(static_cast<uint32_t>(nid));
        continue;
      }
      if (nodes.size() > first && nid <= nodes.back().nid) inOrder = false;
      nodes.push_back({static_cast<uint32_t>(nid), LoadLe(entry + width, width), LoadLe(entry + 2 * width, width),
                       static_cast<uint32_t>(LoadLe(entry + 3 * width, 4))});
    }
    outcome.read = true;
    outcome.whole = inOrder;
    outOfSequence_ = outOfSequence_ || !inSequence;
    if (!inOrder) {
      // The leaf keeps its other entries, each id once.
      const auto leafNodes = nodes.begin() + static_cast<std::ptrdiff_t>(first);
      std::stable_sort(leafNodes, nodes.end(), [](const NodeEntry& a, const NodeEntry& b) { return a.nid < b.nid; });
      nodes.erase(std::unique(leafNodes, nodes.end(),
                              [](const NodeEntry& a, const NodeEntry& b) { return a.nid == b.nid; }),
                  nodes.end());
      outcome.cause = "B-tree leaf entries out of order or repeated";
    }
    if (nodes.size() > first) {
      outcome.lowestFound = nodes[first].nid;
      outcome.highestFound = nodes.back().nid;
    }
  }

  // A page in another leaf's place is read as that leaf unless that leaf was read in its own
  // place; one that names no leaf is the leaf of its place, its id damaged in the parent.
  void ReadMisnamed(const std::vector<Misnamed>& misnamed, TreePage& page) {
    if (misnamed.empty()) return;
    std::unordered_map<uint64_t, size_t> placeOfBid;
    for (size_t place = 0; place < places_.size(); ++place) {
      if (places_[place].unreadable.empty()) placeOfBid.emplace(places_[place].ref.bid, place);
    }
    for (const Misnamed& stray : misnamed) {
      const auto named = placeOfBid.find(stray.bid);
      const size_t as = named != placeOfBid.end() ? named->second : stray.place;
      if (outcomes_[as].read || !ReadAt(stray.place, page)) continue;
      if (as == stray.place && !page.checksumHolds) continue;
      Add(page, as, false);
    }
    for (const Misnamed& stray : misnamed) {
      if (!outcomes_[stray.place].read) outcomes_[stray.place].cause = "B-tree page is not the page its parent names";
    }
  }

  static uint32_t Clipped(uint64_t nid) { return static_cast<uint32_t>(std::min<uint64_t>(nid, UINT32_MAX)); }

  void Lose(uint64_t low, uint64_t high, const std::string& cause) {
    if (level_.lost.empty()) level_.firstLoss = cause;
    level_.lost.push_back({Clipped(low), Clipped(high)});
  }

  // Notes the ids of each place not read whole, within the ids found on the places around it,
  // and those of entries that did not count and were not found elsewhere.
  void LoseWhatWasNotRead() {
    const size_t count = places_.size();
    std::vector<uint64_t> ceiling(count, UINT64_MAX);
    uint64_t above = UINT64_MAX;
    for (size_t place = count; place-- > 0;) {
      ceiling[place] = above;
      const uint64_t lowest = outcomes_[place].lowestFound;
      if (lowest != kNoneFound) above = std::min(above, lowest > 0 ? lowest - 1 : 0);
    }
    uint64_t below = 0;
    for (size_t place = 0; place < count; ++place) {
      const Outcome& outcome = outcomes_[place];
      const uint64_t low = std::max(places_[place].low, below);
      const uint64_t high = std::min(places_[place].high, ceiling[place]);
      if (!outcome.whole && low <= high) Lose(low, high, outcome.cause);
      if (outcome.lowestFound != kNoneFound) below = std::max(below, outcome.highestFound + 1);
    }
    for (const uint32_t nid : dropped_) {
      if (!Found(nid)) Lose(nid, nid, "B-tree leaf entries outside its ids");
    }
    MergeRanges(level_.lost);
  }

  bool IsLost(uint32_t nid) const { return RangesHold(level_.lost, nid); }

  bool Found(uint32_t nid) const {
    return std::binary_search(level_.nodes.begin(), level_.nodes.end(), NodeEntry{nid},
                              [](const NodeEntry& a, const NodeEntry& b) { return a.nid < b.nid; });
  }

  // A folder that a node of a sound leaf names as its parent, which no page lists while a leaf
  // read despite its checksum would have listed it, was lost there (its entry's id or the
  // leaf's count damaged): it is lost with its index's ids, so that what it held is placed as a
  // lost folder's. A parent id named only on such a leaf may itself be the damage.
  void LoseFoldersMissingFromSuspectLeaves() {
    if (level_.suspect.empty()) return;
    std::vector<uint32_t> missing;
    for (const NodeEntry& node : level_.nodes) {
      const uint32_t parent = node.parentNid;
      if (!HeldByAFolder(node.nid) || parent == node.nid || NodeType(parent) != kNodeTypeNormalFolder ||
          RangesHold(level_.suspect, node.nid)) {
        continue;
      }
      if (RangesHold(level_.suspect, parent) && !Found(parent) && !IsLost(parent)) missing.push_back(parent);
    }
    if (missing.empty()) return;
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    for (const uint32_t nid : missing) {
      Lose(nid & ~uint32_t{0x1F}, nid | 0x1F, "B-tree leaf fails its checksum and does not list a folder named");
    }
    MergeRanges(level_.lost);
  }

  // Whether a node of this id lies in a folder, which its parent id names: a folder, a search
  // folder or a message, normal or associated. Other nodes name no parent.
  static bool HeldByAFolder(uint32_t nid) {
    const uint32_t type = NodeType(nid);
    return type == kNodeTypeNormalFolder || type == kNodeTypeSearchFolder || type == kNodeTypeNormalMessage ||
           type == kNodeTypeAssociatedMessage;
  }

  // A leaf read despite its checksum may hold an entry damaged beyond its id's order: a node
  // held by a folder whose parent is no folder read or lost, or another node that names a
  // parent, would be listed in no folder. Such an entry is lost with every id of its index, its
  // own before its type was damaged among them, so that the folder whose contents table lists
  // it counts it, and what it held is placed as a lost folder's.
  void LoseEntriesThatDoNotFit() {
    std::vector<NodeEntry>& nodes = level_.nodes;
    const auto byNid = [](const NodeEntry& a, const NodeEntry& b) { return a.nid < b.nid; };
    const auto fits = [&](const NodeEntry& node) {
      const uint32_t parent = node.parentNid;
      if (!HeldByAFolder(node.nid)) return parent == 0;
      if (parent == node.nid) return node.nid == kRootFolderNid;  // only the root folder is its own parent
      return NodeType(parent) == kNodeTypeNormalFolder && (Found(parent) || IsLost(parent));
    };
    std::vector<uint32_t> misfits;
    for (const uint32_t nid : unsealed_) {
      const auto node = std::lower_bound(nodes.begin(), nodes.end(), NodeEntry{nid}, byNid);
      if (node != nodes.end() && node->nid == nid && !fits(*node)) misfits.push_back(nid);
    }
    if (misfits.empty()) return;
    std::sort(misfits.begin(), misfits.end());
    std::erase_if(nodes, [&](const NodeEntry& node) {
      return std::binary_search(misfits.begin(), misfits.end(), node.nid);
    });
    for (const uint32_t nid : misfits) {
      Lose(nid & ~uint32_t{0x1F}, nid | 0x1F, "B-tree leaf fails its checksum and an entry does not fit its parent");
    }
    MergeRanges(level_.lost);
  }

  const ByteSource& source_;
  const FormatLayout& layout_;
  const std::vector<NodeLeaf>& places_;
  LeafLevel& level_;
  std::vector<Outcome> outcomes_;
  std::vector<uint32_t> dropped_;  // ids of entries that did not count
  std::vector<uint32_t> unsealed_;  // ids of entries read from pages that fail their checksum
  bool outOfSequence_ = false;     // a page was added out of key order
};

}  // namespace

bool RangesHold(const std::vector<NodeIdRange>& ranges, uint32_t nid) {
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), nid,
                                      [](uint32_t key, const NodeIdRange& range) { return key < range.first; });
  return after != ranges.begin() && nid <= std::prev(after)->last;
}

void MergeRanges(std::vector<NodeIdRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const NodeIdRange& a, const NodeIdRange& b) { return a.first < b.first; });
  std::vector<NodeIdRange> merged;
  for (const NodeIdRange& range : ranges) {
    if (!merged.empty() && range.first <= uint64_t{merged.back().last} + 1) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  ranges = std::move(merged);
}

void ReadLeafLevel(const ByteSource& source, const FormatLayout& layout, const std::vector<NodeLeaf>& places,
                   LeafLevel& level) {
  LeafLevelReader(source, layout, places, level).Run();
}

}  // namespace ndb
