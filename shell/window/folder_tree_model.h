// What the folder tree shows for an archive's folder table: item texts, the folder that is
// selected by itself, and the number of messages the checked folders hold.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mail/archive/pst_folder_info.h"

// The folder's name, followed by " (n)" once its count is known.
std::wstring FolderItemText(const PstFolderInfo& folder);

// A text's width in pixels, as the tree draws it.
using TextMeasure = std::function<int(const std::wstring&)>;

// The folder's item text in a row width pixels wide: the whole text when it fits, else the
// start of the name, an ellipsis and the whole count, as "Very long folder na… (123)"; with no
// room for any of the name, "… (123)". A cut never splits a UTF-16 surrogate pair.
std::wstring FittedFolderItemText(const PstFolderInfo& folder, int width, const TextMeasure& measure);

// The least a row shows of a longer name: its first few characters, an ellipsis and the count.
std::wstring LeastFolderItemText(const PstFolderInfo& folder);

// The folder to select when the user has not chosen one: the first folder with messages;
// at the final report without one, the first folder below the root, else folder 0.
std::optional<int32_t> AutoSelectTarget(const std::vector<PstFolderInfo>& folders, bool final);

// The messages an export of the folders whose box is checked takes: of a folder read whole
// the e-mail rows it holds, of another its known, positive count.
int64_t CountCheckedMessages(const std::vector<PstFolderInfo>& folders,
                             const std::vector<bool>& checked);
