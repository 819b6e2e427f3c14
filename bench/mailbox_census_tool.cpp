// Prints what the window's road shows of a mailbox, for setting a damaged copy beside the intact
// file: per folder its path, the rows read (a page at a time) and its unreadable count, then the
// totals and the rows shown more than once:
//   mailbox_census_tool FILE
// With --library, the rows are those the library's walk of each folder meets (the road of the
// full-message walks). With --counts, only what the open counts is printed, no row read (the
// window's road up to its folder tree, for timing the open).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/folder_pages.h"
#include "mail/archive/pst_archive.h"
#include "mail/helpers/wide_text.h"

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  const bool library = mode == "--library";
  const bool countsOnly = mode == "--counts";
  if (argc != (library || countsOnly ? 3 : 2)) {
    std::fprintf(stderr, "usage: %s [--library|--counts] FILE\n", argv[0]);
    return 2;
  }
  PstArchive archive;
  std::string errorText;
  if (!archive.Open(argv[argc - 1], errorText, true)) {
    std::fprintf(stderr, "open failed: %s\n", errorText.c_str());
    return 1;
  }
  std::map<uint32_t, int> shown;
  std::map<std::string, int> shownByText;
  int64_t rows = 0;
  int64_t unreadable = 0;
  for (int32_t folder = 0; folder < static_cast<int32_t>(archive.folders.size()); ++folder) {
    if (library) {
      int64_t met = 0;
      const bool walked = archive.ForEachFolderFullMessage(
          folder,
          [&](const brantic::PstMessageInfo& row) {
            // The library's rows carry no identifier here: the subject and date stand for it.
            ++shownByText[row.subject + "|" + std::to_string(row.deliveryTime)];
            ++met;
            return brantic::PwxMsgAction::Skip;
          },
          {}, errorText);
      rows += met;
      std::printf("%s\t%lld walked%s\n", WideToUtf8(archive.folders[static_cast<size_t>(folder)].path).c_str(),
                  static_cast<long long>(met), walked ? "" : (" (" + errorText + ")").c_str());
      continue;
    }
    int64_t read = 0;  // the rows are counted from the folder's indices below
    if (!countsOnly) ReadPages(archive, folder, 0, 100, read);
    const std::vector<int32_t> indices = archive.GetFolderMessageIndices(folder);
    for (const int32_t index : indices) ++shown[archive.messages[static_cast<size_t>(index)].identifier];
    const PstFolderInfo& info = archive.folders[static_cast<size_t>(folder)];
    rows += static_cast<int64_t>(indices.size());
    unreadable += info.unreadableMessages;
    std::printf("%s\t%d positions\t%zu rows\t%d unreadable\n", WideToUtf8(info.path).c_str(),
                static_cast<int32_t>(info.messageCount),
                indices.size(), info.unreadableMessages);
  }
  int64_t repeated = 0;
  for (const auto& [identifier, times] : shown) repeated += times - 1;
  for (const auto& [text, times] : shownByText) repeated += times - 1;
  std::printf("total: %lld rows, %lld unreadable, %lld shown again\n", static_cast<long long>(rows),
              static_cast<long long>(unreadable), static_cast<long long>(repeated));
  return 0;
}
