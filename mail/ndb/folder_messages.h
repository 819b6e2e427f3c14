// The message nodes of each folder, found through the nodes' parent links once for the whole
// file (NdbFile::MessagesByFolder), so that a walk of one folder visits that folder's
// messages alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mail/ndb/ndb_file.h"

namespace ndb {

class FolderMessageIndex {
 public:
  explicit FolderMessageIndex(const NdbFile& file);
  // The folder's normal message nodes in node id order (the positions a folder lists).
  std::span<const NodeEntry* const> MessagesOf(uint32_t folderNid) const;

 private:
  std::vector<const NodeEntry*> messages_;  // ordered by parent, then node id
};

}  // namespace ndb
