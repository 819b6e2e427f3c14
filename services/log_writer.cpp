#include "services/log_writer.h"

#include <cstdio>

#include "platform/text.h"
#include "services/diagnostic_log.h"
#include "services/log_file.h"
#include "services/log_line.h"

namespace services {

void WriteLogLineTo(const std::filesystem::path& logPath, std::string_view exeBaseName,
                    std::mutex& mutex, const char* key, const char* text) {
  std::lock_guard lock(mutex);
  RotateLogIfLarge(logPath);
  const std::string line = FormatLogLine(LocalLogTimeNow(), exeBaseName, GetAppVersion(),
                                         TextOrEmpty(key), TextOrEmpty(text));
  AppendToLogFile(logPath.c_str(), line.data(), line.size());
}

std::string FormatLogEventText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatLogEventTextV(format, args);
  va_end(args);
  return text;
}

std::string FormatLogEventTextV(const char* format, va_list args) {
  // A UTF-16 unit takes at most 3 UTF-8 bytes; the slack keeps a character that the buffer
  // end breaks well beyond the cut.
  char buffer[4096];
  static_assert(sizeof buffer > 3 * kLogEventMaxUnits + 4);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return platform::CutUtf8ToUtf16Units(buffer, kLogEventMaxUnits);
}

}  // namespace services
