// The timing line of each successful archive open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PstOpenTimings {
  uint64_t prewarmMs = 0;
  uint64_t fileOpenMs = 0;
  uint64_t loadTreeMs = 0;
  std::size_t folders = 0;
  bool lazy = false;
};

// "prewarm=..ms file_open=..ms LoadTree=..ms folders=.. lazy=..", without a line end.
std::string FormatOpenTimings(const PstOpenTimings& timings);

// Appends the line with CR LF to "kv_pst_open.log" in the user's private temporary folder
// (skipped when the folder or the file is unusable). Builds without NDEBUG also write it to
// standard error behind "[PST] ".
void RecordOpenTimings(const PstOpenTimings& timings);
