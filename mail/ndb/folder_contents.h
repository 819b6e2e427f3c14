// A folder's contents table, which names its messages apart from the node B-tree: what the
// table says of a message the node database cannot reach or read, and, when the table itself
// was lost, how many messages a folder's content count says were lost with it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mail/ndb/ndb_file.h"
#include "mail/ndb/unreferenced_messages.h"

namespace ndb {

class TableContext;

// What a folder's contents table holds of one message.
struct ContentsRow {
  uint32_t nid = 0;
  std::string messageClass;  // empty when the table has none
  std::string subject;       // as stored, with any subject-prefix marker
  uint64_t deliveryTime = 0; // FILETIME of delivery, else of submission; 0 when the table has none
};

// Whether a row may be e-mail: its class is e-mail, or the table has none (counted as e-mail).
bool MayBeEmail(const ContentsRow& row);

// Whether a message whose node reads as an item other than e-mail is e-mail all the same: a
// leaf read despite its checksum lists its node, whose data block id may be damaged to name
// another item's block, and its folder's contents table lists it with an e-mail class. The
// table is read only for such a node.
bool EmailReadAsAnotherItem(const NdbFile& file, const NodeEntry& node);

// A folder's contents table of which only what is asked for is read: the parts of its row
// index that list the ids asked for, and the cells of their rows.
class FolderContents {
 public:
  // Lists nothing when the folder has no contents table or it cannot be read.
  FolderContents(const NdbFile& file, uint32_t folderNid);
  ~FolderContents();
  // The row of a message, its cells that cannot be read left empty; nullopt when the table
  // does not list it.
  std::optional<ContentsRow> Find(uint32_t nid) const;
  // The messages the table lists whose nodes were on a page of the node B-tree that could
  // not be read, and, of a folder that holds its messages, the e-mail whose nodes a leaf read
  // despite its checksum would have listed and no page lists, fewer by as many message nodes of
  // such leaves as the table does not list; in table order.
  std::vector<ContentsRow> Lost() const;
  // Whether the folder has a contents table that cannot be read (found when it is read, as
  // by Lost).
  bool Unreadable() const { return unreadable_; }

 private:
  ContentsRow RowAt(uint32_t nid, size_t row) const;
  // The folder's message nodes listed on leaves read despite their checksum that the table
  // does not list.
  size_t UnlistedSuspectMessages() const;

  const NdbFile& file_;
  uint32_t folderNid_;
  std::unique_ptr<TableContext> table_;
  mutable bool unreadable_ = false;
};

// What each folder lost with pages of the node B-tree not read whole, found on the first ask
// for the folder (from any thread) and kept with the file (NdbFile::LostMessages), and the lost
// messages whose blocks survive, found on the first ask.
class LostMessageIndex {
 public:
  struct FolderLoss {
    std::vector<ContentsRow> listed;  // FolderContents::Lost
    bool tableUnreadable = false;     // the folder's contents table was found but cannot be read
  };
  explicit LostMessageIndex(const NdbFile& file) : file_(file) {}
  const FolderLoss& Of(uint32_t folderNid) const;
  // FindUnreferencedMessages of the file; none, without a search, unless MessageIdsMayBeLost.
  const UnreferencedMessages& InUnreferencedBlocks() const;

 private:
  const NdbFile& file_;
  mutable std::mutex mutex_;
  mutable std::map<uint32_t, FolderLoss> byFolder_;
  mutable std::once_flag unreferencedOnce_;
  mutable UnreferencedMessages unreferenced_;
};

// The messages of a folder lost with pages of the node B-tree not read whole or read despite
// their checksum (FolderContents::Lost), read once per file; none, without reading the table,
// when no node may be missing.
const std::vector<ContentsRow>& LostMessagesOf(const NdbFile& file, uint32_t folderNid);
// Lost messages known by a folder's content count alone: e-mail, unless the folder's container
// class says it holds other items.
struct LostCount {
  uint32_t email = 0;
  uint32_t other = 0;
};
// The messages of a folder whose contents table was lost with a page of the node B-tree, or
// cannot be read while its messages may have been lost there, and whose nodes are not found:
// the folder's content count, from its parent's hierarchy table or else its own properties,
// less the `found` message nodes it has; none when its table reads, the file lost no page, no
// count can be read or it is a search folder, whose count is of messages stored elsewhere.
LostCount UnlistedLostMessages(const NdbFile& file, uint32_t folderNid, uint32_t parentNid, size_t found);
// The message nodes whose folder's node was on an unreadable page of the node B-tree, so that
// no folder lists them, in node-id order.
std::vector<const NodeEntry*> MessagesOfLostFolders(const NdbFile& file);
// The messages of folders lost with unreadable pages of the node B-tree that are not found
// either: the rows a lost folder's contents table that survived lists for lost ids (in folder
// order), and for each other lost folder but a search folder its content count in a hierarchy
// table less its messages found. When no table or count is left to name them, the lost
// messages whose property contexts survive (FindUnreferencedMessages) number them: those beyond
// all that the folders found and the lost folders count of lost messages, e-mail and other
// items apart, are unlisted as well, no more than the lost pages could have listed.
struct LostFolderMessages {
  std::vector<ContentsRow> listed;
  LostCount unlisted;
  LostCount byBlocksAlone;  // of `unlisted`, those known by their blocks alone
};
LostFolderMessages LostMessagesOfLostFolders(const NdbFile& file);

}  // namespace ndb
