// The folder table: one depth-first walk of the mailbox's folders at open time.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/libpff_api.h"
#include "mail/archive/pst_message_info.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "mail/helpers/wide_text.h"
#include "mail/helpers/folder_depth.h"

namespace {

// Deeper folders are refused; a real mailbox nests a few levels.

const wchar_t kUnnamedFolder[] = L"(folder)";

}  // namespace

// One walk from the root: its guarded libpff calls and the identifiers of the folders above
// the current one, root first.
struct PstArchive::WalkState {
  explicit WalkState(GuardedPffCalls roadCalls) : calls(roadCalls) {}

  // Why a folder with this identifier cannot be entered here; null when it can.
  const char* RefusalReason(uint32_t identifier) const {
    // The first test refuses a folder once the chain of enclosing folders is longer than
    // kMaxFolderDepth, so a cycle that keeps changing identifiers still ends. The second refuses a
    // folder whose identifier already appears among its ancestors. Identifier 0 is left out of the
    // repeat test because folders without a readable identifier all share it.
    if (ancestors.size() > static_cast<std::size_t>(kMaxFolderDepth)) return "nested deeper than 512 folders";
    if (identifier != 0 &&
        std::find(ancestors.begin(), ancestors.end(), identifier) != ancestors.end()) {
      return "identifier repeats an enclosing folder";
    }
    return nullptr;
  }

  GuardedPffCalls calls;
  std::vector<uint32_t> ancestors;
};

std::wstring MakeUnnamedFolderName(uint32_t identifier) {
  wchar_t name[32];
  // The identifier is written as eight hex digits, so 0x2a gives "noname_0000002a". Together with
  // the seven-character prefix and the terminator, this fits well inside 32 wide characters.
  std::swprintf(name, sizeof(name) / sizeof(name[0]), L"noname_%08x", identifier);
  return name;
}

bool PstArchive::LoadTree(std::string& errorText) {
  folders.clear();
  messages.clear();
  folderByIdentifier.clear();

  WalkState walk(Calls("tree_walk"));
  LibpffItem* root = nullptr;
  if (!walk.calls.GetRootFolder(file, &root)) {
    // The error text tells a library fault apart from a file that simply has no root folder.
    errorText = walk.calls.damaged() ? kLibraryFaultedText : kNoRootFolderText;
    return false;
  }
  folderTotal = 0;
  totalMessages = 0;
  visitedMessages = 0;
  // The optional counting pass gives the progress total for the tree stage and, through
  // CountFolders, the message total used by EagerLoadFolder. It uses its own WalkState, so its
  // ancestor list and guard never mix with the real walk's.
  if (!lazy && countFoldersFirst) {
    WalkState count(Calls("folder_count"));
    folderTotal = CountFolders(root, count);
  }
  // A parent index of -1 marks the root. An empty parent path makes the root's path just its own
  // name.
  WalkFolder(root, -1, std::wstring(), 0, walk);
  // Only the root is freed here; WalkFolder frees each sub-folder it opens.
  walk.calls.FreeItem(root);

  // Returns false with errorText untouched when even the root was refused or could not be stored.
  if (folders.empty()) return false;
  if (totalMessages > 0) {
    // A closing report at total of total, so the message stage ends at its full count even when
    // the last report every 64 messages fell short.
    ReportStage("messages", static_cast<uint64_t>(totalMessages),
                static_cast<uint64_t>(totalMessages));
  }
  return true;
}

bool PstArchive::WalkFolder(LibpffItem* item, int32_t parentIndex, const std::wstring& parentPath,
                            int32_t ordinal, WalkState& walk) {
  GuardedPffCalls& calls = walk.calls;
  const uint32_t identifier = calls.GetIdentifier(item);
  // A library fault stops the walk before anything is recorded for this folder.
  if (calls.damaged()) return false;
  if (const char* reason = walk.RefusalReason(identifier)) {
    char text[192];
    std::snprintf(text, sizeof(text),
                  "folder_index=%d ordinal=%d nid=0x%08" PRIx32 " - sub-folder skipped: %s",
                  parentIndex, ordinal, identifier, reason);
    PstLog("tree", text);
    return false;
  }

  PstFolderInfo record;
  record.name = Utf8ToWide(calls.ReadFolderName(item, mailboxFileSize_));
  // A nameless root is shown as "(folder)"; a nameless folder below it is named after its
  // identifier, when it has one.
  if (record.name.empty()) {
    const bool isRoot = parentIndex < 0;
    record.name = (identifier != 0 && !isRoot) ? MakeUnnamedFolderName(identifier) : kUnnamedFolder;
  }
  // Paths join names with backslashes, so a child "Work" of "Inbox" gets "Inbox\Work".
  record.path = parentPath.empty() ? record.name : parentPath + L"\\" + record.name;
  // Folders are numbered in depth-first pre-order, so a parent's index is always lower than its
  // children's.
  record.index = static_cast<int32_t>(folders.size());
  record.parentIndex = parentIndex;
  record.ordinal = ordinal;
  record.identifier = identifier;
  if (!lazy) {
    int count = 0;
    // A failed or negative count is stored as 0.
    record.messageCount = calls.GetNumberOfSubMessages(item, &count) && count > 0 ? count : 0;
  }
  if (calls.damaged()) return false;

  // Index and path are copied because the record is moved into the folder table next.
  const int32_t index = record.index;
  const std::wstring path = record.path;
  try {
    folders.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // emplace keeps the first folder recorded under an identifier if it repeats elsewhere in the
  // tree.
  if (identifier != 0) folderByIdentifier.emplace(identifier, index);
  if (!lazy) {
    EagerLoadFolder(item, index, calls);
    folders[index].complete = true;
  }

  // A false report stops descent, but this folder is still counted as recorded.
  if (!ReportStage("tree", folders.size(), 0)) return true;
  int subFolderCount = 0;
  if (!calls.GetNumberOfSubFolders(item, &subFolderCount)) {
    subFolderCount = 0;
    // Only the root gets the fallback: when its sub-folder count cannot be read, its children are
    // searched for in the library's item tree.
    if (parentIndex < 0 && !calls.damaged()) {
      LibpffItem* treeRoot = nullptr;
      const LibpffApi& api = GetLibpffApi();
      if (api.libpff_file_get_root_item != nullptr && calls.Call(api.libpff_file_get_root_item, file, &treeRoot)) {
        const bool walked = WalkItemTreeSubFolders(treeRoot, index, walk);
        calls.FreeItem(treeRoot);
        // When the item-tree walk succeeds it has already recorded the children, so the normal
        // loop is skipped.
        if (walked) return true;
      }
    }
    if (!calls.damaged()) NoteUnreadableSubFolderCount(index);
  }
  // The identifier is pushed before the children and popped after, so ancestors always holds
  // exactly the path down to the folder being entered.
  walk.ancestors.push_back(identifier);
  for (int i = 0; i < subFolderCount && !calls.damaged(); ++i) {
    LibpffItem* subFolder = nullptr;
    const bool recorded =
        calls.GetSubFolder(item, i, &subFolder) && WalkFolder(subFolder, index, path, i, walk);
    // A child that was not recorded counts as a failed sub-folder, except after a library fault.
    if (!recorded && !calls.damaged()) ++folders[index].failedSubFolders;
    calls.FreeItem(subFolder);
    if (cancelRequested) break;
  }
  walk.ancestors.pop_back();
  return true;
}

void PstArchive::NoteUnreadableSubFolderCount(int32_t folderIndex) {
  PstFolderInfo& folder = folders[folderIndex];
  // The unread count stands as one failed sub-folder in the folder's tally.
  ++folder.failedSubFolders;
  char text[192];
  std::snprintf(text, sizeof(text),
                "folder_index=%d nid=0x%08" PRIx32
                " - sub-folder count unreadable, the folders below it are missing",
                folderIndex, folder.identifier);
  PstLog("tree", text);
}

bool PstArchive::WalkItemTreeSubFolders(LibpffItem* treeRoot, int32_t rootIndex, WalkState& walk) {
  const LibpffApi& api = GetLibpffApi();
  // All three optional library entry points are needed. Without any of them, the caller falls back
  // to logging the unreadable count.
  if (treeRoot == nullptr || api.libpff_item_get_number_of_sub_items == nullptr ||
      api.libpff_item_get_sub_item == nullptr || api.libpff_item_get_type == nullptr) {
    return false;
  }
  GuardedPffCalls& calls = walk.calls;
  const auto subItemCount = [&](LibpffItem* node) {
    int count = 0;
    // A failed call or a negative count both give 0.
    return calls.Call(api.libpff_item_get_number_of_sub_items, node, &count) ? std::max(count, 0) : 0;
  };
  // The sub-item at position, when it is a folder; null otherwise.
  const auto folderAt = [&](LibpffItem* node, int position) {
    LibpffItem* sub = nullptr;
    uint8_t type = 0;
    if (!calls.Call(api.libpff_item_get_sub_item, node, position, &sub) || sub == nullptr) return sub;
    if (!calls.Call(api.libpff_item_get_type, sub, &type) || type != brantic::kItemTypeFolder) calls.FreeItem(sub);
    return sub;
  };

  // The root folder's node hangs from the tree's root.
  const uint32_t rootIdentifier = folders[rootIndex].identifier;
  LibpffItem* rootNode = nullptr;
  // The item tree's top level is searched for the folder node whose identifier matches the
  // recorded root folder.
  for (int i = 0, count = subItemCount(treeRoot); i < count && rootNode == nullptr && !calls.damaged(); ++i) {
    rootNode = folderAt(treeRoot, i);
    if (rootNode != nullptr && calls.GetIdentifier(rootNode) != rootIdentifier) calls.FreeItem(rootNode);
  }
  if (rootNode == nullptr) return false;

  const std::wstring path = folders[rootIndex].path;
  int found = 0;
  // The root's identifier goes on the ancestor list, so the repeat test covers it for every folder
  // found below.
  walk.ancestors.push_back(rootIdentifier);
  for (int i = 0, count = subItemCount(rootNode); i < count && !calls.damaged() && !cancelRequested; ++i) {
    LibpffItem* subFolder = folderAt(rootNode, i);
    if (subFolder == nullptr) continue;
    ++found;
    // Children found this way get kOrdinalUnknown, because their item-tree position is not a
    // sub-folder ordinal.
    if (!WalkFolder(subFolder, rootIndex, path, kOrdinalUnknown, walk) && !calls.damaged()) {
      ++folders[rootIndex].failedSubFolders;
    }
    calls.FreeItem(subFolder);
  }
  walk.ancestors.pop_back();
  calls.FreeItem(rootNode);
  char text[192];
  std::snprintf(text, sizeof(text),
                "folder_index=%d nid=0x%08" PRIx32
                " - sub-folder count unreadable, %d sub-folders taken from the item tree",
                rootIndex, rootIdentifier, found);
  PstLog("tree", text);
  // Success even when no sub-folders were found, since the root node itself was located.
  return true;
}

int32_t PstArchive::CountFolders(LibpffItem* item, WalkState& walk) {
  GuardedPffCalls& calls = walk.calls;
  const uint32_t identifier = calls.GetIdentifier(item);
  // The refusal test matches WalkFolder's, so the count agrees with the folders the walk will
  // record.
  if (calls.damaged() || walk.RefusalReason(identifier) != nullptr) return 0;

  // The folder counts itself, plus each counted subtree below.
  int32_t count = 1;
  int subMessages = 0;
  if (calls.GetNumberOfSubMessages(item, &subMessages) && subMessages > 0)
    totalMessages += subMessages;
  int subFolderCount = 0;
  if (!calls.GetNumberOfSubFolders(item, &subFolderCount)) subFolderCount = 0;
  walk.ancestors.push_back(identifier);
  for (int i = 0; i < subFolderCount && !cancelRequested && !calls.damaged(); ++i) {
    LibpffItem* subFolder = nullptr;
    if (calls.GetSubFolder(item, i, &subFolder)) count += CountFolders(subFolder, walk);
    calls.FreeItem(subFolder);
  }
  walk.ancestors.pop_back();
  return count;
}
