// The folder with the most messages of an open archive, every folder counted on the way.
#pragma once

#include <cstdint>

#include "mail/archive/pst_archive.h"

// -1 for an archive without folders; `count` receives its message count.
inline int32_t CountFoldersForLargest(PstArchive& archive, int32_t& count) {
  int32_t largest = -1;
  count = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(archive.folders.size()); ++i) {
    const int32_t folderCount = archive.GetFolderMessageCount(i);
    if (folderCount > count) {
      count = folderCount;
      largest = i;
    }
  }
  return largest;
}
