// Reading a folder's rows into an open archive's cache a page at a time, as the window does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "mail/archive/pst_archive.h"

// Reads pages of `pageRows` positions into the archive's cache until `pages` pages were read
// (0: all), adding the rows read to `rows`; false, with the cause printed, when a page fails.
inline bool ReadPages(PstArchive& archive, int32_t folder, int pages, int32_t pageRows, int64_t& rows) {
  std::string errorText;
  for (int page = 0; (pages == 0 || page < pages) && !archive.IsFolderFullyLoaded(folder); ++page) {
    const int32_t start = archive.GetLoadedMessageCount(folder);
    int32_t next = start;
    std::vector<brantic::PstMessageInfo> read;
    if (!archive.LoadMessagePage(folder, start, pageRows, next, read, errorText, true)) {
      std::fprintf(stderr, "page failed: %s\n", errorText.c_str());
      return false;
    }
    rows += static_cast<int64_t>(read.size());
    const bool empty = read.empty();
    archive.AppendMessagePage(folder, std::move(read), next);
    if (next <= start && empty) break;
  }
  return true;
}
