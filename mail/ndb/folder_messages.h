// The message nodes of every folder, grouped once per file (NdbFile::MessagesByFolder) from
// the nodes' parent links, so that a folder's list or walk visits its own messages alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mail/ndb/ndb_file.h"

namespace ndb {

class FolderMessageIndex {
 public:
  explicit FolderMessageIndex(const NdbFile& file);
  // The folder's normal message nodes in node-id order (the positions its list shows); empty
  // for a folder without messages. The entries live as long as the file.
  std::span<const NodeEntry* const> MessagesOf(uint32_t folderNid) const;

 private:
  std::vector<const NodeEntry*> messages_;  // ordered by parent, then node id
};

// Whether damage met at the message `from` of `nodes` is the messages' own: one of the (at most
// 512) messages from there on reads its row, or one's blocks were listed on a lost page of the
// block B-tree. Otherwise it may be the file's (changed or cut since the open).
bool DamageIsTheMessagesOwn(const NdbFile& file, std::span<const NodeEntry* const> nodes, size_t from);

// Whether a message's row cannot be read because a lost page of the block B-tree listed its
// blocks: damage of the file's own, which no reader gets past.
bool RowBlocksLost(const NdbFile& file, const NodeEntry& message);

// Whether the block of a message's own data was listed on a page of the block B-tree that
// cannot be read: found by the block B-tree's pages alone, no block of the message read. (A
// message whose data is a tree of blocks may still lose a leaf of it on such a page.)
bool DataBlockOnALostPage(const NdbFile& file, const NodeEntry& message);

}  // namespace ndb
