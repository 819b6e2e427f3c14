/*
 * Answers the folder-tree questions the mail walks ask of a PST through GuardedPffCalls: whether
 * an item is e-mail, a folder's name and backslash-joined path, whether a subtree holds e-mail,
 * and which folder a walk starts from. HasMailBelow searches depth first under a depth cap, and
 * FindMailRoot runs it once for each sub-folder of the root. Sub-items here are opened either in
 * PffItem wrappers or as raw pointers that FindMailRoot frees itself, except the one it hands to
 * the caller.
 */
#include "mail/collection/mail_tree.h"

#include "mail/archive/pst_message_info.h"
#include "mail/helpers/folder_depth.h"
#include "mail/helpers/wide_text.h"
#include "mail/pff/guarded_pff_calls.h"
#include "mail/pff/pff_item.h"

namespace {

// Deeper trees only come from damaged files whose folder lists loop.

bool HasMailBelow(GuardedPffCalls& calls, LibpffItem* folder, int depth) {
  // Past kMaxFolderDepth levels the branch counts as holding no mail, which ends the recursion
  // when folder lists loop.
  if (depth > kMaxFolderDepth) return false;
  const LibpffApi& api = GetLibpffApi();
  int messages = 0;
  // Messages are checked before sub-folders, so a folder's own mail ends the search without
  // opening any child. A message that cannot be fetched is skipped.
  if (calls.GetNumberOfSubMessages(folder, &messages)) {
    for (int i = 0; i < messages; ++i) {
      PffItem item(calls);
      if (!calls.Call(api.libpff_folder_get_sub_message, folder, i, item.out()) || !item) continue;
      if (IsMailItem(calls, item.get())) return true;
    }
  }
  int folders = 0;
  // An unreadable sub-folder count gives false, even when no message was found above.
  if (!calls.GetNumberOfSubFolders(folder, &folders)) return false;
  for (int i = 0; i < folders; ++i) {
    PffItem subFolder(calls);
    if (!calls.GetSubFolder(folder, i, subFolder.out())) continue;
    if (HasMailBelow(calls, subFolder.get(), depth + 1)) return true;
  }
  return false;
}

}  // namespace

bool IsMailItem(GuardedPffCalls& calls, LibpffItem* item) {
  std::uint8_t type = 0;
  // A failed type read counts as not mail.
  return calls.Call(GetLibpffApi().libpff_item_get_type, item, &type) && brantic::IsMailItemType(type);
}

std::string FolderDisplayName(GuardedPffCalls& calls, LibpffItem* folder, std::uint64_t mailboxFileSize) {
  std::string name = calls.ReadFolderName(folder, mailboxFileSize);
  return name.empty() ? std::string("Folder") : name;
}

std::wstring JoinFolderPath(GuardedPffCalls& calls, const std::wstring& parentPath, LibpffItem* folder,
                            std::uint64_t mailboxFileSize) {
  const std::wstring name = Utf8ToWide(FolderDisplayName(calls, folder, mailboxFileSize));
  // An empty parent path marks a top folder, so no backslash is added: "Inbox" under "" stays
  // "Inbox", and under "Top" it becomes "Top\Inbox".
  return parentPath.empty() ? name : parentPath + L"\\" + name;
}

bool HasMailInSubtree(GuardedPffCalls& calls, LibpffItem* folder) { return HasMailBelow(calls, folder, 0); }

LibpffItem* FindMailRoot(GuardedPffCalls& calls, LibpffItem* root, LibpffItem** chosen) {
  *chosen = nullptr;
  int items = 0;
  // A root that holds items itself is the start, and *chosen stays null.
  if (calls.GetNumberOfSubMessages(root, &items) && items > 0) return root;
  int folders = 0;
  if (!calls.GetNumberOfSubFolders(root, &folders)) return root;
  LibpffItem* candidate = nullptr;
  for (int i = 0; i < folders; ++i) {
    LibpffItem* subFolder = nullptr;
    if (!calls.GetSubFolder(root, i, &subFolder)) continue;
    // Each sub-folder is opened as a raw item; one with no mail below is freed at once.
    if (!HasMailInSubtree(calls, subFolder)) {
      calls.FreeItem(subFolder);
    } else if (candidate == nullptr) {
      candidate = subFolder;
    } else {  // two or more: walk from the root
      calls.FreeItem(subFolder);
      calls.FreeItem(candidate);
      return root;
    }
  }
  if (candidate == nullptr) return root;
  *chosen = candidate;
  return candidate;
}
