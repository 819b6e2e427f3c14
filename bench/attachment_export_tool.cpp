// Exports every attachment of a mailbox into a folder as one process, for timing the whole
// export (open included) beside other tools with /usr/bin/time -v:
//   attachment_export_tool MAILBOX DESTINATION
// Flat, inline parts and small files included, as bench/attachment_export_bench does.
#include <cstdio>
#include <string>
#include <vector>

#include "mail/export/attachment_export.h"
#include "mail/log/engine_error.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: attachment_export_tool MAILBOX DESTINATION\n");
    return 2;
  }
  PstArchive archive;
  std::string error;
  if (!archive.Open(argv[1], error, true)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  PwxExportOptions options;
  options.includeInline = true;
  options.skipSmall = false;
  options.folderTree = false;
  std::vector<PwxFolderSelection> selections;
  for (std::size_t i = 0; i < archive.folders.size(); ++i) selections.push_back({static_cast<int32_t>(i), {}});
  int32_t written = 0;
  if (!ExtractPstAttachments(archive, argv[2], options, selections, &written)) {
    std::fprintf(stderr, "%s\n", GetLastEngineError());
    return 1;
  }
  std::printf("%d files\n", written);
  return 0;
}
