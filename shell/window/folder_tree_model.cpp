#include "shell/window/folder_tree_model.h"

namespace {

constexpr std::size_t kLeastNameLength = 5;  // "Inbox"

// " (n)" once the count is known.
std::wstring CountSuffix(const PstFolderInfo& folder) {
  const int32_t count = folder.messageCount.load();
  return count < 0 ? std::wstring() : L" (" + std::to_wstring(count) + L")";
}

// The name's first length characters, a pair of surrogates kept whole, an ellipsis and the suffix.
std::wstring CutText(const std::wstring& name, std::size_t length, const std::wstring& suffix) {
  if (length > 0 && length < name.size() && name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF &&
      name[length] >= 0xDC00 && name[length] <= 0xDFFF) {
    --length;
  }
  return name.substr(0, length) + L"\u2026" + suffix;
}

}  // namespace

std::wstring FolderItemText(const PstFolderInfo& folder) { return folder.name + CountSuffix(folder); }

std::wstring FittedFolderItemText(const PstFolderInfo& folder, int width, const TextMeasure& measure) {
  const std::wstring suffix = CountSuffix(folder);
  const std::wstring whole = folder.name + suffix;
  if (measure(whole) <= width) return whole;
  // The longest start of the name that fits, between none and all but its last character.
  std::size_t fits = 0;
  std::size_t tooLong = folder.name.size();
  while (tooLong - fits > 1) {
    const std::size_t middle = fits + (tooLong - fits) / 2;
    if (measure(CutText(folder.name, middle, suffix)) <= width) {
      fits = middle;
    } else {
      tooLong = middle;
    }
  }
  return CutText(folder.name, fits, suffix);
}

std::wstring LeastFolderItemText(const PstFolderInfo& folder) {
  // The ellipsis stands for one character at least.
  if (folder.name.size() <= kLeastNameLength + 1) return FolderItemText(folder);
  return CutText(folder.name, kLeastNameLength, CountSuffix(folder));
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
    if (!checked[i]) continue;
    // A folder read whole exports the e-mail its rows hold; its count also takes in other items.
    const int32_t count = folders[i].complete ? static_cast<int32_t>(folders[i].cacheIndices.size())
                                              : folders[i].messageCount.load();
    if (count > 0) total += count;
  }
  return total;
}
