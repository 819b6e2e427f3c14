// What an export takes from the window: the checked folders, or the chosen message rows
// grouped by their folder.
#pragma once

#include <cstdint>
#include <vector>

#include "mail/archive/pst_message_info.h"
#include "mail/export/attachment_export.h"

// One selection per checked folder, in the order given, each for every message.
std::vector<PwxFolderSelection> FolderSelections(const std::vector<int32_t>& checkedFolders);

// The rows at the given cache indices grouped by folder: groups by ascending folder index,
// each keeping its messages in the order given. Indices outside the cache are passed over.
std::vector<PwxFolderSelection> MessageSelections(
    const std::vector<int32_t>& cacheIndices, const std::vector<brantic::PstMessageInfo>& cache);
