// A writer of diagnostic-log lines for crash handlers: after preparation it allocates
// nothing, uses no stdio or locale and never blocks on the log mutex.
#pragma once

#include <filesystem>
#include <string_view>

// Caches the log path, the executable's base name, the version and the local time's offset
// from UTC for WriteLogLineSignalSafe. Call when installing the crash handlers, before other
// threads start; a later call refreshes the cache. Without a log path nothing is prepared.
void PrepareSignalSafeLog();
// The same for a given log file and executable name.
void PrepareSignalSafeLog(const std::filesystem::path& logPath, std::string_view exeBaseName);

// Appends one line in the log's format (null key or text is empty), using only
// async-signal-safe calls: the log mutex is only tried, and the line is written even when
// another holder keeps it, so a crash inside WriteLogLine cannot deadlock. A line longer
// than about 4 KiB is cut on a character boundary. Does nothing before preparation.
void WriteLogLineSignalSafe(const char* key, const char* text);
