// Folder listing from the node B-tree's parent links and each folder's display name, and the
// placing of what lost pages of the node B-tree left without a parent.
#include "mail/ndb/folder_tree.h"

#include <algorithm>
#include <unordered_map>

#include "mail/ndb/property_context.h"
#include "mail/ndb/property_types.h"

namespace ndb {
namespace {

std::string FolderName(const NdbFile& file, const NodeEntry& node) {
  try {
    return PropertyContext(file, node).String(kPropertyDisplayName).value_or(std::string());
  } catch (const FormatError&) {
    return std::string();
  }
}

struct Walk {
  const NdbFile& file;
  const std::unordered_map<uint32_t, std::vector<const NodeEntry*>>& children;
  const std::unordered_map<uint32_t, uint32_t>& messageCounts;
  int maxDepth;
  std::vector<uint32_t> ancestors;
  std::vector<FolderSummary> out;

  // Appends `folder` in the one at `parentIndex` (-1 for the first) and returns its position.
  int Add(FolderSummary folder, int parentIndex) {
    folder.parentIndex = parentIndex;
    folder.depth = parentIndex < 0 ? 0 : out[static_cast<size_t>(parentIndex)].depth + 1;
    out.push_back(std::move(folder));
    return static_cast<int>(out.size()) - 1;
  }

  void Visit(const NodeEntry& node, int parentIndex) {
    auto count = messageCounts.find(node.nid);
    const int index = Add({.nid = node.nid,
                           .parentNid = node.parentNid,
                           .name = FolderName(file, node),
                           .messageCount = count == messageCounts.end() ? 0 : count->second},
                          parentIndex);
    auto below = children.find(node.nid);
    if (below == children.end() || out[static_cast<size_t>(index)].depth >= maxDepth) return;
    ancestors.push_back(node.nid);
    for (const NodeEntry* child : below->second) {
      if (std::find(ancestors.begin(), ancestors.end(), child->nid) != ancestors.end()) continue;
      Visit(*child, index);
    }
    ancestors.pop_back();
  }

  int Place(FolderPlace place, const char* name, uint32_t parentNid, int parentIndex, uint32_t messages) {
    return Add({.parentNid = parentNid, .name = name, .messageCount = messages, .place = place}, parentIndex);
  }
};

// Folders whose parent was on an unreadable page of the node B-tree, in node-id order.
std::vector<const NodeEntry*> FoldersOfLostParents(const NdbFile& file) {
  std::vector<const NodeEntry*> orphans;
  for (const NodeEntry& node : file.Nodes()) {
    if (IsFolderNode(node.nid) && node.nid != node.parentNid && file.LostWithAPage(node.parentNid)) {
      orphans.push_back(&node);
    }
  }
  return orphans;
}

// The number of messages whose folder was on an unreadable page (MessagesOfLostFolders), from
// the counts by folder.
uint32_t MessageCountOfLostFolders(const NdbFile& file, const std::unordered_map<uint32_t, uint32_t>& messageCounts) {
  uint64_t messages = 0;
  for (const auto& [folderNid, count] : messageCounts) {
    if (file.LostWithAPage(folderNid)) messages += count;
  }
  return static_cast<uint32_t>(messages);
}

// Adds "Recovered Items" below the root folder (or as the root when `root` is null) with the
// folders and messages that lost pages left without a parent; nothing when there are none.
void PlaceTheLost(const NdbFile& file, const NodeEntry* root, Walk& walk) {
  if (file.LostNodeRanges().empty()) return;
  const std::vector<const NodeEntry*> folders = FoldersOfLostParents(file);
  const uint32_t messages = MessageCountOfLostFolders(file, walk.messageCounts);
  if (folders.empty() && messages == 0) return;
  const int recovered =
      walk.Place(FolderPlace::kRecoveredItems, kRecoveredItemsFolderName, root ? root->nid : 0, root ? 0 : -1, 0);
  bool lostAndFound = messages > 0;
  for (const NodeEntry* folder : folders) {
    if (IsTopOfStore(folder->parentNid)) {
      walk.Visit(*folder, recovered);
    } else {
      lostAndFound = true;
    }
  }
  if (!lostAndFound) return;
  const int lost = walk.Place(FolderPlace::kLostAndFound, kLostAndFoundFolderName, 0, recovered, messages);
  for (const NodeEntry* folder : folders) {
    if (!IsTopOfStore(folder->parentNid)) walk.Visit(*folder, lost);
  }
}

}  // namespace

std::vector<FolderSummary> ListFolderTree(const NdbFile& file, int maxDepth) {
  std::unordered_map<uint32_t, std::vector<const NodeEntry*>> children;
  std::unordered_map<uint32_t, uint32_t> messageCounts;
  for (const NodeEntry& node : file.Nodes()) {
    if (NodeType(node.nid) == kNodeTypeNormalMessage) {
      ++messageCounts[node.parentNid];
    } else if (IsFolderNode(node.nid) && node.nid != node.parentNid) {
      children[node.parentNid].push_back(&node);  // nodes come in node-id order
    }
  }
  Walk walk{file, children, messageCounts, maxDepth, {}, {}};
  const NodeEntry* root = file.FindNode(kRootFolderNid);
  if (root) walk.Visit(*root, -1);
  PlaceTheLost(file, root, walk);
  if (walk.out.empty()) throw FormatError("no root folder");
  return std::move(walk.out);
}

}  // namespace ndb
