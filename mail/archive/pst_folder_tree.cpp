// The folder table: one depth-first walk of the mailbox's folders at open time.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "mail/pff/guarded_pff_calls.h"
#include "mail/archive/pst_archive.h"
#include "mail/log/pst_log.h"
#include "mail/helpers/wide_text.h"

namespace {

// Deeper folders are refused; a real mailbox nests a few levels.
constexpr std::size_t kMaxFolderDepth = 512;

const wchar_t kUnnamedFolder[] = L"(folder)";

}  // namespace

// One walk from the root: its guarded libpff calls and the identifiers of the folders above
// the current one, root first.
struct PstArchive::WalkState {
  explicit WalkState(GuardedPffCalls roadCalls) : calls(roadCalls) {}

  // Why a folder with this identifier cannot be entered here; null when it can.
  const char* RefusalReason(uint32_t identifier) const {
    if (ancestors.size() > kMaxFolderDepth) return "nested deeper than 512 folders";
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
    errorText = walk.calls.damaged() ? kLibraryFaultedText : "No root folder in PST.";
    return false;
  }
  folderTotal = 0;
  totalMessages = 0;
  visitedMessages = 0;
  if (!lazy && countFoldersFirst) {
    WalkState count(Calls("folder_count"));
    folderTotal = CountFolders(root, count);
  }
  WalkFolder(root, -1, std::wstring(), 0, walk);
  walk.calls.FreeItem(root);

  if (folders.empty()) return false;
  if (totalMessages > 0) {
    ReportStage("messages", static_cast<uint64_t>(totalMessages),
                static_cast<uint64_t>(totalMessages));
  }
  return true;
}

bool PstArchive::WalkFolder(LibpffItem* item, int32_t parentIndex, const std::wstring& parentPath,
                            int32_t ordinal, WalkState& walk) {
  GuardedPffCalls& calls = walk.calls;
  const uint32_t identifier = calls.GetIdentifier(item);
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
  if (record.name.empty()) {
    const bool isRoot = parentIndex < 0;
    record.name = (identifier != 0 && !isRoot) ? MakeUnnamedFolderName(identifier) : kUnnamedFolder;
  }
  record.path = parentPath.empty() ? record.name : parentPath + L"\\" + record.name;
  record.index = static_cast<int32_t>(folders.size());
  record.parentIndex = parentIndex;
  record.ordinal = ordinal;
  record.identifier = identifier;
  if (!lazy) {
    int count = 0;
    record.messageCount = calls.GetNumberOfSubMessages(item, &count) && count > 0 ? count : 0;
  }
  if (calls.damaged()) return false;

  const int32_t index = record.index;
  const std::wstring path = record.path;
  try {
    folders.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (identifier != 0) folderByIdentifier.emplace(identifier, index);
  if (!lazy) {
    EagerLoadFolder(item, index, calls);
    folders[index].complete = true;
  }

  if (!ReportStage("tree", folders.size(), 0)) return true;
  int subFolderCount = 0;
  if (!calls.GetNumberOfSubFolders(item, &subFolderCount)) {
    subFolderCount = 0;
    if (!calls.damaged()) NoteUnreadableSubFolderCount(index);
  }
  walk.ancestors.push_back(identifier);
  for (int i = 0; i < subFolderCount && !calls.damaged(); ++i) {
    LibpffItem* subFolder = nullptr;
    const bool recorded =
        calls.GetSubFolder(item, i, &subFolder) && WalkFolder(subFolder, index, path, i, walk);
    if (!recorded && !calls.damaged()) ++folders[index].failedSubFolders;
    calls.FreeItem(subFolder);
    if (cancelRequested) break;
  }
  walk.ancestors.pop_back();
  return true;
}

void PstArchive::NoteUnreadableSubFolderCount(int32_t folderIndex) {
  PstFolderInfo& folder = folders[folderIndex];
  ++folder.failedSubFolders;
  char text[192];
  std::snprintf(text, sizeof(text),
                "folder_index=%d nid=0x%08" PRIx32
                " - sub-folder count unreadable, the folders below it are missing",
                folderIndex, folder.identifier);
  PstLog("tree", text);
}

int32_t PstArchive::CountFolders(LibpffItem* item, WalkState& walk) {
  GuardedPffCalls& calls = walk.calls;
  const uint32_t identifier = calls.GetIdentifier(item);
  if (calls.damaged() || walk.RefusalReason(identifier) != nullptr) return 0;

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
