// One line of the diagnostic log: its fixed pieces and its formatting. The formatter writes
// into a caller's buffer without allocating, so the crash-time writer can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace services {

inline constexpr char kLogFileName[] = "kestrelvan.log";
inline constexpr char kLogRotationSuffix[] = ".1";
// A file larger than this is moved to its ".1" name before the next line.
inline constexpr std::uintmax_t kLogRotationThreshold = 1048576;
inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
inline constexpr std::size_t kUtf8BomSize = 3;

// The broken-down local time stamped on a line.
struct LogTime {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

LogTime LogTimeFromTm(const std::tm& time);
// The civil date and time of seconds since 1970-01-01 00:00:00 (already shifted to local
// time by the caller). Async-signal-safe.
LogTime LogTimeFromEpochSeconds(std::int64_t seconds);
// The local time now.
LogTime LocalLogTimeNow();
// The local time's offset from UTC now, in seconds; the crash path adds it to the clock.
long LocalUtcOffsetSeconds();

// A null C string as an empty text.
inline std::string_view TextOrEmpty(const char* text) {
  return text == nullptr ? std::string_view() : std::string_view(text);
}

// Writes "YYYY-MM-DD hh:mm:ss | <exe> <version> | <key> | <text>" and CR LF into out. When
// the line does not fit in capacity bytes, its content is cut on a character boundary and
// CR LF still ends it. Returns the bytes written (0 when capacity cannot hold even the line
// end). Allocates nothing; async-signal-safe.
std::size_t FormatLogLine(char* out, std::size_t capacity, const LogTime& time,
                          std::string_view exeBaseName, std::string_view version,
                          std::string_view key, std::string_view text);
// The whole line, never cut.
std::string FormatLogLine(const LogTime& time, std::string_view exeBaseName,
                          std::string_view version, std::string_view key, std::string_view text);

}  // namespace services
