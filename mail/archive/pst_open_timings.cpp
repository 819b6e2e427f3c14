/*
 * Formats one archive open's timings as a single text line and records it. The line is appended to
 * a log file in the user's private temporary folder and, in builds without NDEBUG, also written to
 * standard error.
 */
#include "mail/archive/pst_open_timings.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/user_folders.h"

namespace {

constexpr char kOpenLogFileName[] = "kv_pst_open.log";

void AppendToOpenLog(const std::string& line) {
  std::error_code error;
  const std::filesystem::path folder = platform::PrivateTempFolder(error);
  // An empty path means no private temporary folder was found. The line is then dropped and no
  // error is reported.
  if (folder.empty()) return;
  std::ofstream log(folder / kOpenLogFileName, std::ios::binary | std::ios::app);
  if (log) log << line << "\r\n";
}

}  // namespace

std::string FormatOpenTimings(const PstOpenTimings& timings) {
  // 192 bytes is the buffer for the five fields. If the text is longer, snprintf cuts it short
  // instead of writing past the buffer.
  char line[192];
  std::snprintf(line, sizeof(line),
                "prewarm=%" PRIu64 "ms file_open=%" PRIu64 "ms LoadTree=%" PRIu64
                "ms folders=%zu lazy=%d",
                timings.prewarmMs, timings.fileOpenMs, timings.loadTreeMs, timings.folders,
                timings.lazy ? 1 : 0);
  return line;
}

void RecordOpenTimings(const PstOpenTimings& timings) {
  const std::string line = FormatOpenTimings(timings);
  AppendToOpenLog(line);
#ifndef NDEBUG
  std::fprintf(stderr, "[PST] %s\n", line.c_str());
#endif
}
