// Exports every attachment of a mailbox into a folder as one process, for timing the whole
// export (open included) beside other tools with /usr/bin/time -v:
//   attachment_export_tool [--chosen] MAILBOX DESTINATION
// Flat, inline parts and small files included, as bench/attachment_export_bench does. With
// --chosen, each folder's messages but its first are named one by one, as the window names
// them after Ctrl+A and one message taken out.
#include <cstdio>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/export/attachment_export.h"
#include "mail/log/engine_error.h"

int main(int argc, char** argv) {
  const bool chosen = argc == 4 && std::string_view(argv[1]) == "--chosen";
  if (argc != 3 + (chosen ? 1 : 0)) {
    std::fprintf(stderr, "usage: attachment_export_tool [--chosen] MAILBOX DESTINATION\n");
    return 2;
  }
  const char* mailbox = argv[argc - 2];
  const char* destination = argv[argc - 1];
  PstArchive archive;
  std::string error;
  if (!archive.Open(mailbox, error, true)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  PwxExportOptions options;
  options.includeInline = true;
  options.skipSmall = false;
  options.folderTree = false;
  std::vector<PwxFolderSelection> selections;
  for (std::size_t i = 0; i < archive.folders.size(); ++i) {
    PwxFolderSelection selection{static_cast<int32_t>(i), {}};
    if (chosen) {
      const int32_t count = archive.folders[i].messageCount.load();
      if (count < 2) continue;
      selection.messageIndices.resize(static_cast<std::size_t>(count - 1));
      std::iota(selection.messageIndices.begin(), selection.messageIndices.end(), 1);
    }
    selections.push_back(std::move(selection));
  }
  int32_t written = 0;
  if (!ExtractPstAttachments(archive, destination, options, selections, &written)) {
    std::fprintf(stderr, "%s\n", GetLastEngineError());
    return 1;
  }
  std::printf("%d files\n", written);
  return 0;
}
