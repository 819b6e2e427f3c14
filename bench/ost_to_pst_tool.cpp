// Converts one mailbox to a PST file as one process, for timing the whole conversion and its
// peak memory with /usr/bin/time -v:
//   ost_to_pst_tool SOURCE OUTPUT
// The writer tool and its seed are the ones built beside this program's build.
#include <cstdio>
#include <filesystem>

#include "mail/conversion/ost_to_pst.h"
#include "mail/log/engine_error.h"
#include "mail/log/pst_log.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ost_to_pst_tool SOURCE OUTPUT\n");
    return 2;
  }
  SetPstLogCallback([](const char* tag, const char* line) { std::fprintf(stderr, "%s %s\n", tag, line); });
  const std::filesystem::path writer = PST_WRITER_TOOL;
  if (!brantic::ConvertOstToPst(argv[1], argv[2], writer, writer.parent_path() / "seed_empty.pst", 0, true, nullptr)) {
    std::fprintf(stderr, "%s\n", GetLastEngineError());
    return 1;
  }
  return 0;
}
