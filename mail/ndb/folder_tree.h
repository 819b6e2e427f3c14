// The folder tree of a mailbox read from its node database: names, parents and the number
// of messages each folder holds, without opening any message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/ndb/ndb_file.h"

namespace ndb {

// The top of the store's folders, below the root folder.
constexpr uint32_t kTopOfStoreNid = 0x8022;

// Parents that stand for the top of the store: the root folder and the top of its folders.
constexpr bool IsTopOfStore(uint32_t nid) { return nid == kRootFolderNid || nid == kTopOfStoreNid; }

// What a folder of the tree stands for: a folder node of the file, or one of the two folders
// made for what unreadable pages of the node B-tree left without a parent.
enum class FolderPlace : uint8_t {
  kNode,
  kRecoveredItems,  // "Recovered Items": below the root folder, or the root when it was lost
  kLostAndFound,    // "Lost&Found" in "Recovered Items": the messages of lost folders
};

struct FolderSummary {
  uint32_t nid = 0;          // 0 for a folder made for the lost
  uint32_t parentNid = 0;    // as the node says, also when its parent was lost
  int parentIndex = -1;      // position in the list of the folder it is placed in; -1 for the first
  int depth = 0;             // 0 for the first folder
  std::string name;          // empty when the folder has none or it cannot be read
  uint32_t messageCount = 0; // message nodes whose parent is this folder; Lost&Found's own
  FolderPlace place = FolderPlace::kNode;
};

inline constexpr const char* kRecoveredItemsFolderName = "Recovered Items";
inline constexpr const char* kLostAndFoundFolderName = "Lost&Found";

// The root folder and every folder reached from it, depth first, sub-folders in node-id
// order. A folder that names itself or an enclosing folder as a child is not entered again;
// nesting stops at `maxDepth`. When unreadable pages of the node B-tree took folders with
// them, what they held follows in "Recovered Items" (the root when the root folder was lost):
// the folders whose parent was the root or the top of the store, then "Lost&Found" with the
// messages of lost folders (MessagesOfLostFolders) and the other folders whose parent was
// lost. Raises FormatError when the file has no root folder and nothing to place, and
// UnsupportedValue when a name is 8-bit text in a code page this reader does not know.
std::vector<FolderSummary> ListFolderTree(const NdbFile& file, int maxDepth = 512);

}  // namespace ndb
