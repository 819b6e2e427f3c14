// The message nodes of every folder, grouped in one pass over the node B-tree: a folder's
// messages in node-id order are the positions its list shows.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "mail/ndb/ndb_file.h"

namespace ndb {

class FolderMessageIndex {
 public:
  explicit FolderMessageIndex(const NdbFile& file);
  // The folder's message nodes in node-id order; empty for a folder without messages. The
  // entries live as long as the file.
  std::span<const NodeEntry* const> MessagesOf(uint32_t folderNid) const;

 private:
  std::unordered_map<uint32_t, std::vector<const NodeEntry*>> byFolder_;
};

}  // namespace ndb
