// Folder listing from the node B-tree's parent links and each folder's display name.
#include "mail/ndb/folder_tree.h"

#include <algorithm>
#include <unordered_map>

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
};

}  // namespace

std::vector<FolderSummary> ListFolderTree(const NdbFile& file, int maxDepth) {
  const NodeEntry* root = file.FindNode(kRootFolderNid);
  if (!root) throw FormatError("no root folder");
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
  walk.Visit(*root, 0);
  return std::move(walk.out);
}

}  // namespace ndb
