// Rebuilding the line of folders above a recovered item inside "Recovered Items".
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "mail/ndb/folder_tree.h"

namespace {

// A parent identifier of 0 files the item straight into "Recovered Items".
constexpr uint32_t kNoParent = 0;
// Folders with this identifier and no recorded name are given the name "Deleted Items".
constexpr uint32_t kDeletedItemsIdentifier = 0x8042;
// Longer lines of parents end in "Lost&Found".
constexpr std::size_t kMaxParentChain = 64;

const wchar_t kLostAndFoundName[] = L"Lost&Found";
const wchar_t kDeletedItemsName[] = L"Deleted Items";

}  // namespace

// Appends a virtual folder whose index is its place in `folders`. Its path is the parent's path, a
// backslash and the name, and it inherits the parent's Lost&Found mark. An allocation failure
// returns -1.
int32_t PstArchive::AppendVirtualFolder(int32_t parentIndex, const std::wstring& name,
                                        uint32_t identifier) {
  PstFolderInfo folder;
  folder.index = static_cast<int32_t>(folders.size());
  folder.parentIndex = parentIndex;
  folder.name = name;
  folder.path = IsValidFolderIndex(parentIndex) ? folders[parentIndex].path + L"\\" + name : name;
  folder.identifier = identifier;
  folder.messageCount = 0;
  folder.isVirtual = true;
  folder.complete = true;
  folder.inLostAndFound = IsValidFolderIndex(parentIndex) && folders[parentIndex].inLostAndFound;
  try {
    folders.push_back(std::move(folder));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return folders.back().index;
}

// Creates "Lost&Found" below "Recovered Items" on the first call. If creation fails, the index
// stays -1 and the next call tries again.
int32_t PstArchive::LostAndFoundFolder() {
  if (lostFoundFolderIndex < 0) {
    lostFoundFolderIndex = AppendVirtualFolder(recoveredFolderIndex, kLostAndFoundName, 0);
    if (lostFoundFolderIndex >= 0) folders[lostFoundFolderIndex].inLostAndFound = true;
  }
  return lostFoundFolderIndex;
}

// Returns the folder index for `parentIdentifier`, recreating each missing ancestor first and
// caching the result in recoveredFolderByIdentifier. `chain` holds the identifiers on the current
// recursion path. A -1 returned from a nested level sends that child into Lost&Found.
int32_t PstArchive::RepairTree(uint32_t parentIdentifier, std::vector<uint32_t>& chain) {
  if (recoveredFolderIndex < 0) return -1;
  // Items without a parent or below the top of the store go straight into "Recovered Items".
  if (parentIdentifier == kNoParent || ndb::IsTopOfStore(parentIdentifier)) return recoveredFolderIndex;
  if (const auto known = recoveredFolderByIdentifier.find(parentIdentifier);
      known != recoveredFolderByIdentifier.end()) {
    return known->second;
  }
  char text[160];
  if (std::find(chain.begin(), chain.end(), parentIdentifier) != chain.end()) {
    std::snprintf(text, sizeof(text),
                  "parent chain loops at nid=0x%08" PRIx32 " - placed in Lost&Found",
                  parentIdentifier);
    PstLog("recover_tree", text);
    return -1;
  }
  // With 64 identifiers already on the chain, the next ancestor returns -1, so the 64th ancestor
  // is placed in Lost&Found.
  if (chain.size() >= kMaxParentChain) {
    std::snprintf(text, sizeof(text),
                  "parent chain longer than %zu at nid=0x%08" PRIx32 " - placed in Lost&Found",
                  kMaxParentChain, parentIdentifier);
    PstLog("recover_tree", text);
    return -1;
  }

  chain.push_back(parentIdentifier);
  std::wstring name;
  int32_t parentIndex = -1;
  // A folder that is in the tree keeps its name and climbs through its tree parent. A tree parent
  // at the top of the store puts the copy directly below "Recovered Items".
  if (const auto tree = folderByIdentifier.find(parentIdentifier);
      tree != folderByIdentifier.end()) {
    const PstFolderInfo& folder = folders[tree->second];
    name = folder.name;
    const uint32_t above =
        IsValidFolderIndex(folder.parentIndex) ? folders[folder.parentIndex].identifier : kNoParent;
    parentIndex = RepairTree(above, chain);
  } else {
    // Name order: the recorded name, then "Deleted Items" for that identifier, then a generated
    // name.
    const auto recorded = folderNameByIdentifier.find(parentIdentifier);
    if (recorded != folderNameByIdentifier.end() && !recorded->second.empty()) {
      name = recorded->second;
    } else if (parentIdentifier == kDeletedItemsIdentifier) {
      name = kDeletedItemsName;
    } else {
      name = MakeUnnamedFolderName(parentIdentifier);
    }
    // With no recorded parent, parentIndex stays -1 and the folder goes to Lost&Found.
    if (const auto above = parentByIdentifier.find(parentIdentifier);
        above != parentByIdentifier.end()) {
      parentIndex = RepairTree(above->second, chain);
    }
  }
  // Popped so that a sibling branch reaching the same ancestor is not taken for a loop.
  chain.pop_back();

  if (parentIndex < 0) parentIndex = LostAndFoundFolder();
  // A Lost&Found that cannot be created leaves the caller to use "Recovered Items".
  if (parentIndex < 0) return -1;
  const int32_t index = AppendVirtualFolder(parentIndex, name, parentIdentifier);
  // Later items with the same parent reuse this folder instead of appending a duplicate.
  if (index >= 0) recoveredFolderByIdentifier[parentIdentifier] = index;
  return index;
}
