// Grouping message nodes by their parent folder.
#include "mail/ndb/folder_messages.h"

#include <algorithm>

namespace ndb {

FolderMessageIndex::FolderMessageIndex(const NdbFile& file) {
  for (const NodeEntry& node : file.Nodes()) {
    if (NodeType(node.nid) == kNodeTypeNormalMessage) messages_.push_back(&node);
  }
  // The nodes come in node id order; a stable sort keeps it within each folder.
  std::stable_sort(messages_.begin(), messages_.end(), [](const NodeEntry* a, const NodeEntry* b) {
    return a->parentNid < b->parentNid;
  });
}

namespace {

struct ByParent {
  bool operator()(const NodeEntry* node, uint32_t parent) const { return node->parentNid < parent; }
  bool operator()(uint32_t parent, const NodeEntry* node) const { return parent < node->parentNid; }
};

}  // namespace

std::span<const NodeEntry* const> FolderMessageIndex::MessagesOf(uint32_t folderNid) const {
  auto [first, last] = std::equal_range(messages_.begin(), messages_.end(), folderNid, ByParent{});
  return {first, last};
}

const FolderMessageIndex& NdbFile::MessagesByFolder() const {
  std::call_once(messagesByFolderOnce_, [this] { messagesByFolder_ = std::make_unique<FolderMessageIndex>(*this); });
  return *messagesByFolder_;
}

}  // namespace ndb
