// Folder listing from the node B-tree's parent links and each folder's display name, and the
// placing of what lost pages of the node B-tree left without a parent.
#include "mail/ndb/folder_tree.h"

#include <algorithm>
#include <unordered_map>

#include "mail/ndb/folder_contents.h"
#include "mail/ndb/property_context.h"
#include "mail/ndb/property_types.h"

namespace ndb {
namespace {

constexpr uint32_t kNodeTypeSearchFolder = 0x03;

bool IsFolder(uint32_t nid) {
  return NodeType(nid) == kNodeTypeNormalFolder || NodeType(nid) == kNodeTypeSearchFolder;
}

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

  void Visit(const NodeEntry& node, int depth) {
    auto count = messageCounts.find(node.nid);
    out.push_back({node.nid, node.parentNid, depth, FolderName(file, node),
                   count == messageCounts.end() ? 0 : count->second});
    auto below = children.find(node.nid);
    if (below == children.end() || depth >= maxDepth) return;
    ancestors.push_back(node.nid);
    for (const NodeEntry* child : below->second) {
      if (std::find(ancestors.begin(), ancestors.end(), child->nid) != ancestors.end()) continue;
      Visit(*child, depth + 1);
    }
    ancestors.pop_back();
  }

  void Place(FolderPlace place, const char* name, uint32_t parentNid, int depth, uint32_t messages) {
    out.push_back({0, parentNid, depth, name, messages, place});
  }
};

// Folders whose parent was on an unreadable page of the node B-tree, in node-id order.
std::vector<const NodeEntry*> FoldersOfLostParents(const NdbFile& file) {
  std::vector<const NodeEntry*> orphans;
  for (const NodeEntry& node : file.Nodes()) {
    if (IsFolder(node.nid) && node.nid != node.parentNid && file.NodeLost(node.parentNid) &&
        !file.FindNode(node.parentNid)) {
      orphans.push_back(&node);
    }
  }
  return orphans;
}

// Parents that stand for the top of the store: their folders go straight into "Recovered Items".
bool IsTopOfStore(uint32_t nid) { return nid == kRootFolderNid || nid == kTopOfStoreNid; }

// Adds "Recovered Items" below the root folder (or as the root when `root` is null) with the
// folders and messages that lost pages left without a parent; nothing when there are none.
void PlaceTheLost(const NdbFile& file, const NodeEntry* root, Walk& walk) {
  if (file.LostNodeRanges().empty()) return;
  const std::vector<const NodeEntry*> folders = FoldersOfLostParents(file);
  const auto messages = static_cast<uint32_t>(MessagesOfLostFolders(file).size());
  if (folders.empty() && messages == 0) return;
  const int depth = root ? 1 : 0;
  walk.Place(FolderPlace::kRecoveredItems, kRecoveredItemsFolderName, root ? root->nid : 0, depth, 0);
  bool lostAndFound = messages > 0;
  for (const NodeEntry* folder : folders) {
    if (IsTopOfStore(folder->parentNid)) {
      walk.Visit(*folder, depth + 1);
    } else {
      lostAndFound = true;
    }
  }
  if (!lostAndFound) return;
  walk.Place(FolderPlace::kLostAndFound, kLostAndFoundFolderName, 0, depth + 1, messages);
  for (const NodeEntry* folder : folders) {
    if (!IsTopOfStore(folder->parentNid)) walk.Visit(*folder, depth + 2);
  }
}

}  // namespace

std::vector<FolderSummary> ListFolderTree(const NdbFile& file, int maxDepth) {
  std::unordered_map<uint32_t, std::vector<const NodeEntry*>> children;
  std::unordered_map<uint32_t, uint32_t> messageCounts;
  for (const NodeEntry& node : file.Nodes()) {
    if (NodeType(node.nid) == kNodeTypeNormalMessage) {
      ++messageCounts[node.parentNid];
    } else if (IsFolder(node.nid) && node.nid != node.parentNid) {
      children[node.parentNid].push_back(&node);  // nodes come in node-id order
    }
  }
  Walk walk{file, children, messageCounts, maxDepth, {}, {}};
  const NodeEntry* root = file.FindNode(kRootFolderNid);
  if (root) walk.Visit(*root, 0);
  PlaceTheLost(file, root, walk);
  if (walk.out.empty()) throw FormatError("no root folder");
  return std::move(walk.out);
}

}  // namespace ndb
