// One whole-process run of the window's reads on a mailbox, for timing beside a sequential
// read of the file (`/usr/bin/time -v`, or two commands paired run by run):
//   folder_rows_tool tree FILE   open to the folder tree with every folder counted
//   folder_rows_tool first FILE  then the first page of the largest folder
//   folder_rows_tool all FILE    then every row of the largest folder, a page at a time
//   folder_rows_tool end FILE    then its first page and the rest in the larger pages the
//                                window reads when End asks for the folder's end
//   folder_rows_tool whole FILE  then every row of the largest folder in one request
//   folder_rows_tool each FILE   then the first page of every folder
// With --count after the mode, rows also count their attachments, as the window's message list
// asks.
// It prints the seconds from the end of the open to the first page (the slowest first page
// for `each`) and the rows read.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/folder_pages.h"
#include "bench/largest_folder.h"
#include "mail/archive/pst_archive.h"
#include "shell/window/message_page_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool count = argc == 4 && std::strcmp(argv[2], "--count") == 0;
  if (argc != (count ? 4 : 3)) {
    std::fprintf(stderr, "usage: %s tree|first|all|end|whole|each [--count] FILE\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const char* file = argv[argc - 1];
  PstArchive archive;
  archive.countAttachments = count;
  std::string errorText;
  if (!archive.Open(file, errorText, true)) {
    std::fprintf(stderr, "open failed: %s\n", errorText.c_str());
    return 1;
  }
  int32_t most = -1;
  const int32_t largest = CountFoldersForLargest(archive, most);
  if (mode == "tree") return 0;
  int64_t rows = 0;
  double slowest = 0;
  if (mode == "each") {
    for (int32_t i = 0; i < static_cast<int32_t>(archive.folders.size()); ++i) {
      const Clock::time_point start = Clock::now();
      if (!ReadPages(archive, i, 1, MessagePageLoader::kPageItems, rows)) return 1;
      slowest = std::max(slowest, SecondsSince(start));
    }
  } else if (mode == "whole") {
    const Clock::time_point start = Clock::now();
    std::string errorText;
    if (!archive.LoadAllFolderMessages(largest, errorText)) {
      std::fprintf(stderr, "rows failed: %s\n", errorText.c_str());
      return 1;
    }
    slowest = SecondsSince(start);
    rows = static_cast<int64_t>(archive.GetFolderMessageIndices(largest).size());
  } else if (mode == "end") {
    const Clock::time_point start = Clock::now();
    if (!ReadPages(archive, largest, 1, MessagePageLoader::kPageItems, rows) ||
        !ReadPages(archive, largest, 0, MessagePageLoader::kRestPageItems, rows)) {
      return 1;
    }
    slowest = SecondsSince(start);
  } else {
    const Clock::time_point start = Clock::now();
    if (!ReadPages(archive, largest, mode == "all" ? 0 : 1, MessagePageLoader::kPageItems, rows)) return 1;
    slowest = SecondsSince(start);
  }
  std::printf("%s largest folder %d messages, %lld rows, %.4f s after the open\n", mode.c_str(),
              most, static_cast<long long>(rows), slowest);
  return 0;
}
