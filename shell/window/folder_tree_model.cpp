#include "shell/window/folder_tree_model.h"

std::wstring FolderItemText(const PstFolderInfo& folder) {
  const int32_t count = folder.messageCount.load();
  if (count < 0) return folder.name;
  return folder.name + L" (" + std::to_wstring(count) + L")";
}

std::optional<int32_t> AutoSelectTarget(const std::vector<PstFolderInfo>& folders, bool final) {
  if (folders.empty()) return std::nullopt;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (folders[i].messageCount.load() > 0) return static_cast<int32_t>(i);
  }
  if (!final) return std::nullopt;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (folders[i].parentIndex >= 0) return static_cast<int32_t>(i);
  }
  return 0;
}

int64_t CountCheckedMessages(const std::vector<PstFolderInfo>& folders,
                             const std::vector<bool>& checked) {
  int64_t total = 0;
  for (std::size_t i = 0; i < folders.size() && i < checked.size(); ++i) {
    const int32_t count = folders[i].messageCount.load();
    if (checked[i] && count > 0) total += count;
  }
  return total;
}
