// Writing lines into a given log file; the process-wide log (diagnostic_log.h) uses these
// with its own path and mutex.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace services {

// LogEvent's texts are cut to this many UTF-16 units.
inline constexpr std::size_t kLogEventMaxUnits = 1023;

// Under mutex: moves a file above the rotation threshold aside, then appends one line
// stamped with the local time (null key or text is empty). A file that does not open loses
// the line.
void WriteLogLineTo(const std::filesystem::path& logPath, std::string_view exeBaseName,
                    std::mutex& mutex, const char* key, const char* text);

// Formats printf-style and cuts the result to kLogEventMaxUnits UTF-16 units without
// splitting a character.
std::string FormatLogEventText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatLogEventTextV(const char* format, va_list args)
    __attribute__((format(printf, 1, 0)));

}  // namespace services
