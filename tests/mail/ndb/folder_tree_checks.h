// The check that each folder of a listed folder tree is placed where it belongs, intact or not.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "mail/ndb/folder_tree.h"

namespace ndbtest {

// Each folder of `tree` follows the one it is placed in, one level deeper: a folder node in the
// folder its node names when that is listed, else in "Recovered Items" when its parent stood for
// the top of the store and in "Lost&Found" when not; "Lost&Found" in "Recovered Items", and that
// in the root folder.
inline void ExpectFoldersInTheirPlaces(const std::vector<ndb::FolderSummary>& tree) {
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[0].parentIndex, -1);
  std::map<uint32_t, int> positionOfNode;
  for (size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].place == ndb::FolderPlace::kNode) positionOfNode.emplace(tree[i].nid, static_cast<int>(i));
  }
  for (size_t i = 1; i < tree.size(); ++i) {
    const ndb::FolderSummary& folder = tree[i];
    SCOPED_TRACE(folder.name);
    ASSERT_GE(folder.parentIndex, 0);
    ASSERT_LT(folder.parentIndex, static_cast<int>(i));
    const ndb::FolderSummary& parent = tree[static_cast<size_t>(folder.parentIndex)];
    EXPECT_EQ(folder.depth, parent.depth + 1);
    switch (folder.place) {
      case ndb::FolderPlace::kNode:
        if (const auto listed = positionOfNode.find(folder.parentNid); listed != positionOfNode.end()) {
          EXPECT_EQ(folder.parentIndex, listed->second);
        } else {
          EXPECT_EQ(parent.place, ndb::IsTopOfStore(folder.parentNid) ? ndb::FolderPlace::kRecoveredItems
                                                                      : ndb::FolderPlace::kLostAndFound);
        }
        break;
      case ndb::FolderPlace::kRecoveredItems:
        EXPECT_EQ(parent.nid, ndb::kRootFolderNid);
        break;
      case ndb::FolderPlace::kLostAndFound:
        EXPECT_EQ(parent.place, ndb::FolderPlace::kRecoveredItems);
        break;
    }
  }
}

}  // namespace ndbtest
