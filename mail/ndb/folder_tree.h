// The folder tree of a mailbox read from its node database: names, parents and the number
// of messages each folder holds, without opening any message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/ndb/ndb_file.h"

namespace ndb {

constexpr uint32_t kRootFolderNid = 0x122;

struct FolderSummary {
  uint32_t nid = 0;
  uint32_t parentNid = 0;
  int depth = 0;             // 0 for the root folder
  std::string name;          // empty when the folder has none or it cannot be read
  uint32_t messageCount = 0; // message nodes whose parent is this folder
};

// The root folder and every folder reached from it, depth first, sub-folders in node-id
// order. A folder that names itself or an enclosing folder as a child is not entered again;
// nesting stops at `maxDepth`. Raises FormatError when the file has no root folder, and
// UnsupportedValue when a name is 8-bit text in a code page this reader does not know.
std::vector<FolderSummary> ListFolderTree(const NdbFile& file, int maxDepth = 512);

}  // namespace ndb
