// Finding in libpff's item tree the folders and e-mail that the folder walk did not reach,
// such as everything below a folder whose sub-folder list cannot be read.
#include <algorithm>
#include <set>

#include "mail/archive/pst_archive.h"
#include "mail/pff/item_properties.h"

namespace {

// Deeper item tree nodes are not entered; a real mailbox nests a few levels.
constexpr std::size_t kMaxItemTreeDepth = 512;

// One open node of the depth-first walk.
struct ItemTreeNode {
  LibpffItem* item;
  uint32_t identifier;
  bool reached;  // a folder the folder walk listed, or the tree's root
  int nextSubItem;
  int subItemCount;
};

}  // namespace

// Whether the folder walk may have missed folders: it listed none, or a non-virtual folder counted
// failures reading its sub-folders.
bool PstArchive::TreeWalkMissedFolders() const {
  return folders.empty() || std::any_of(folders.begin(), folders.end(), [](const PstFolderInfo& f) {
           return !f.isVirtual && f.failedSubFolders > 0;
         });
}

uint32_t PstArchive::OutOfTreeParent(uint32_t identifier, uint32_t reportedParent) const {
  // A nonzero reported parent wins. Otherwise the tree parent recorded by CollectUnreachedItems is
  // used, and 0 when there is none.
  if (reportedParent != 0) return reportedParent;
  const auto placed = unreachedParentByIdentifier.find(identifier);
  return placed == unreachedParentByIdentifier.end() ? 0 : placed->second;
}

// Walks the item tree depth-first on an explicit stack. It notes folders missing from
// folderByIdentifier, and mail whose parent folder is unreached, each with its tree parent.
void PstArchive::CollectUnreachedItems() {
  unreachedItems.clear();
  unreachedParentByIdentifier.clear();
  const LibpffApi& api = GetLibpffApi();
  // If any of these entry points is missing, both lists stay empty.
  if (api.libpff_file_get_root_item == nullptr ||
      api.libpff_item_get_number_of_sub_items == nullptr ||
      api.libpff_item_get_sub_item == nullptr || api.libpff_file_get_item_by_identifier == nullptr) {
    return;
  }
  GuardedPffCalls calls = Calls("item_tree");
  const auto note = [this](uint32_t identifier, uint32_t parent) {
    unreachedItems.push_back(identifier);
    unreachedParentByIdentifier[identifier] = parent;
  };
  const auto subItemCount = [&](LibpffItem* item) {
    int count = 0;
    // A failed or negative count gives 0, so such a node is closed as soon as it is reached.
    return calls.Call(api.libpff_item_get_number_of_sub_items, item, &count) ? std::max(count, 0)
                                                                             : 0;
  };

  LibpffItem* root = nullptr;
  if (!calls.Call(api.libpff_file_get_root_item, file, &root) || root == nullptr) return;
  // The root has identifier 0 and counts as reached, so mail directly under it is not noted.
  std::vector<ItemTreeNode> open{{root, 0, true, 0, subItemCount(root)}};
  std::set<uint32_t> visitedFolders;
  while (!open.empty() && !calls.damaged() && !cancelRequested) {
    ItemTreeNode& node = open.back();
    // Each item pushed onto the stack is freed when it is popped. A stack deeper than
    // kMaxItemTreeDepth closes its top node without entering it.
    if (node.nextSubItem >= node.subItemCount || open.size() > kMaxItemTreeDepth) {
      calls.FreeItem(node.item);
      open.pop_back();
      continue;
    }
    // push_back below can invalidate `node`, so the values needed from it are copied first.
    const int index = node.nextSubItem++;
    const uint32_t parent = node.identifier;
    const bool parentReached = node.reached;
    LibpffItem* item = nullptr;
    // The index has already advanced, so an unreadable sub-item is passed over and the next one is
    // tried.
    if (!calls.Call(api.libpff_item_get_sub_item, node.item, index, &item) || item == nullptr)
      continue;
    uint8_t itemType = 0;
    calls.Call(api.libpff_item_get_type, item, &itemType);
    const uint32_t identifier = GetItemIdentifier(calls, item);
    if (itemType == brantic::kItemTypeFolder && identifier != 0 &&
        visitedFolders.insert(identifier).second) {
      // Descendants inherit this flag through node.reached, which decides whether their mail is
      // noted.
      const bool reached = folderByIdentifier.contains(identifier);
      if (!reached) note(identifier, parent);
      const int count = subItemCount(item);
      // A folder with sub-items stays open, to be freed when it is popped. A folder without
      // sub-items is freed below.
      if (count > 0) {
        open.push_back({item, identifier, reached, 0, count});
        continue;
      }
    } else if (brantic::IsMailItemType(itemType) && identifier != 0 && !parentReached) {
      note(identifier, parent);
    }
    calls.FreeItem(item);
  }
  // Nodes left open by cancellation or damaged calls are freed here.
  for (ItemTreeNode& node : open) calls.FreeItem(node.item);
}
