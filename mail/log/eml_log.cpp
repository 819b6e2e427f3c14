#include "mail/log/eml_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

constexpr std::size_t kMaxLineBytes = 1022;
// Room for a whole UTF-8 sequence that starts before the cut, so the cut can see it.
constexpr std::size_t kFormatBytes = kMaxLineBytes + 4;

LogSink emlLogSink = nullptr;

}  // namespace

void SetEmlLogCallback(LogSink sink) { emlLogSink = sink; }

void EmlLogPrintf(const char* format, ...) {
  const LogSink sink = emlLogSink;
  if (sink == nullptr || format == nullptr) return;
  char buffer[kFormatBytes + 1];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  const std::string_view formatted(buffer, length < 0 ? 0 : std::min<std::size_t>(length, kFormatBytes));
  sink("quillfen", std::string(platform::CutUtf8ToBytes(formatted, kMaxLineBytes)).c_str());
}
