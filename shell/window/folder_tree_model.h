// What the folder tree shows for an archive's folder table: item texts, the folder that is
// selected by itself, and the number of messages the checked folders hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mail/archive/pst_folder_info.h"

// The folder's name, followed by " (n)" once its count is known.
std::wstring FolderItemText(const PstFolderInfo& folder);

// The folder to select when the user has not chosen one: the first folder with messages;
// at the final report without one, the first folder below the root, else folder 0.
std::optional<int32_t> AutoSelectTarget(const std::vector<PstFolderInfo>& folders, bool final);

// The sum of the known, positive counts of the folders whose box is checked.
int64_t CountCheckedMessages(const std::vector<PstFolderInfo>& folders,
                             const std::vector<bool>& checked);
