/*
 * Finds the diagnostic log file once and writes formatted lines to it. GetLogFilePath publishes
 * the chosen path through an atomic pointer: the first check is a lock-free acquire load, and a
 * second check under fillMutex stops two threads from both choosing the path. WriteLogLine and
 * LogEvent pass everything through that path and LogMutex to the log writer, and they do nothing
 * while no path is known.
 */
#include "services/diagnostic_log.h"

#include <atomic>
#include <cstdarg>

#include "platform/never_destroyed.h"
#include "platform/user_folders.h"
#include "services/log_location.h"
#include "services/log_writer.h"

namespace fs = std::filesystem;

const fs::path& GetLogFilePath() {
  // Filled once under the lock and then only read; kept for the life of the process, since
  // threads and crash hooks log until the end.
  static std::atomic<const fs::path*> cached{nullptr};
  if (const fs::path* path = cached.load(std::memory_order_acquire)) return *path;

  static platform::NeverDestroyed<std::mutex> fillMutex;
  std::lock_guard lock(*fillMutex);
  // Another thread may have filled the cache while this one waited for the lock.
  if (const fs::path* path = cached.load(std::memory_order_relaxed)) return *path;
  fs::path chosen = services::ChooseLogPath(platform::ExecutablePath(),
                                            platform::RoamingDataFolder(), GetExeBaseName());
  // A failed choice is not cached, so the next call searches again; callers get a shared empty
  // path meanwhile.
  if (chosen.empty()) {
    static platform::NeverDestroyed<const fs::path> noPath;
    return *noPath;
  }
  // Allocated on the heap and never freed, so references handed out stay valid for the whole
  // process.
  const fs::path* path = new fs::path(std::move(chosen));
  cached.store(path, std::memory_order_release);
  return *path;
}

fs::path GetLogFolder() { return GetLogFilePath().parent_path(); }

void WriteLogLine(const char* key, const char* text) {
  const fs::path& path = GetLogFilePath();
  if (path.empty()) return;
  services::WriteLogLineTo(path, GetExeBaseName(), LogMutex(), key, text);
}

void LogEvent(const char* key, const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::string text = services::FormatLogEventTextV(format, args);
  va_end(args);
  WriteLogLine(key, text.c_str());
}

std::string GetExeBaseName() { return services::ExeBaseNameOf(platform::ExecutablePath()); }

const char* GetAppVersion() { return "1.3"; }

std::string FileNameOfPath(std::string_view path) {
  // A backslash wins whenever there is one: "a/b\c" gives "c", but "a\b/c" gives "b/c".
  std::size_t separator = path.rfind('\\');
  if (separator == std::string_view::npos) separator = path.rfind('/');
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::mutex& LogMutex() {
  static platform::NeverDestroyed<std::mutex> mutex;
  return *mutex;
}
