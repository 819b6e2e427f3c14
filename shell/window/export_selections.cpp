/*
 * Turns the checked folders, or the chosen cache rows, into the per-folder selections an export
 * takes; message rows are grouped by their folder through an ordered map.
 */
#include "shell/window/export_selections.h"

#include <map>

std::vector<PwxFolderSelection> FolderSelections(const std::vector<int32_t>& checkedFolders) {
  std::vector<PwxFolderSelection> selections;
  for (int32_t folder : checkedFolders) selections.push_back({folder, {}});
  return selections;
}

std::vector<PwxFolderSelection> MessageSelections(
    const std::vector<int32_t>& cacheIndices, const std::vector<brantic::PstMessageInfo>& cache) {
  std::map<int32_t, std::vector<int32_t>> byFolder;
  for (int32_t cacheIndex : cacheIndices) {
    if (cacheIndex < 0 || static_cast<std::size_t>(cacheIndex) >= cache.size()) continue;
    const brantic::PstMessageInfo& row = cache[static_cast<std::size_t>(cacheIndex)];
    // The map keeps folders in ascending order, and a cache index given twice adds its message
    // twice.
    byFolder[row.folderIndex].push_back(row.messageIndex);
  }
  std::vector<PwxFolderSelection> selections;
  for (auto& [folder, messages] : byFolder) selections.push_back({folder, std::move(messages)});
  return selections;
}
