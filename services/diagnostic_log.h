// The diagnostic log "kestrelvan.log": one UTF-8 line per event, beside the executable or
// under the roaming application-data folder, rotated to ".1" above 1 MiB.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

// The log file's path, chosen by the first call that finds a location and then fixed.
// Empty when no location could be found (callers then write nothing; the next call tries
// again). Safe to call from any thread.
const std::filesystem::path& GetLogFilePath();
// The folder of the log file, where crash dumps live too; empty when there is no log path.
std::filesystem::path GetLogFolder();

// Appends "<date> <time> | <exe> <version> | <key> | <text>" and CR LF. Null means empty.
void WriteLogLine(const char* key, const char* text);
// Formats printf-style (UTF-8, glibc conventions), cuts the result to 1023 UTF-16 units
// without splitting a character and writes it with WriteLogLine. A null format writes nothing.
void LogEvent(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The executable's file name without folder and extension ("tamblet").
std::string GetExeBaseName();
// The application's version text.
const char* GetAppVersion();
// The part of a path after its last backslash, else after its last slash, else the whole.
std::string FileNameOfPath(std::string_view path);

// The process-wide log mutex: the innermost lock of the program, never destroyed.
std::mutex& LogMutex();
