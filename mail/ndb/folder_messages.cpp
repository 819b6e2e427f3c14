// Grouping message nodes by their parent folder.
#include "mail/ndb/folder_messages.h"

namespace ndb {

FolderMessageIndex::FolderMessageIndex(const NdbFile& file) {
  // Nodes() is ordered by node id, so each folder's list is too.
  for (const NodeEntry& node : file.Nodes()) {
    if (NodeType(node.nid) == kNodeTypeNormalMessage) byFolder_[node.parentNid].push_back(&node);
  }
}

std::span<const NodeEntry* const> FolderMessageIndex::MessagesOf(uint32_t folderNid) const {
  auto it = byFolder_.find(folderNid);
  if (it == byFolder_.end()) return {};
  return it->second;
}

}  // namespace ndb
