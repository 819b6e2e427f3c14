#include "services/diagnostic_log_signal.h"

#include <climits>

#include <algorithm>
#include <atomic>
#include <ctime>

#include "platform/text.h"
#include "services/diagnostic_log.h"
#include "services/log_file.h"
#include "services/log_line.h"

namespace {

// Filled by preparation, read by the writer; plain arrays, so nothing is ever destroyed.
struct SignalLogCache {
  char logPath[PATH_MAX] = {};
  char exeBaseName[256] = {};
  char version[16] = {};
  long utcOffsetSeconds = 0;
  std::atomic<bool> ready{false};
};

constinit SignalLogCache cache;

// Copies text with a terminator, cut on a character boundary; false when it had to be cut.
template <std::size_t N>
bool CopyCut(char (&target)[N], std::string_view text) {
  const std::string_view kept = platform::CutUtf8ToBytes(text, N - 1);
  *std::copy(kept.begin(), kept.end(), target) = '\0';
  return kept.size() == text.size();
}

}  // namespace

void PrepareSignalSafeLog() {
  const std::filesystem::path& logPath = GetLogFilePath();
  if (logPath.empty()) return;
  PrepareSignalSafeLog(logPath, GetExeBaseName());
}

void PrepareSignalSafeLog(const std::filesystem::path& logPath, std::string_view exeBaseName) {
  LogMutex();  // constructs the mutex now, not inside a signal handler
  cache.ready.store(false, std::memory_order_release);
  // A path that does not fit could not be opened anyway.
  if (logPath.empty() || !CopyCut(cache.logPath, logPath.native())) return;
  CopyCut(cache.exeBaseName, exeBaseName);
  CopyCut(cache.version, GetAppVersion());
  cache.utcOffsetSeconds = services::LocalUtcOffsetSeconds();
  cache.ready.store(true, std::memory_order_release);
}

void WriteLogLineSignalSafe(const char* key, const char* text) {
  if (!cache.ready.load(std::memory_order_acquire)) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const services::LogTime time =
      services::LogTimeFromEpochSeconds(static_cast<std::int64_t>(now.tv_sec) +
                                        cache.utcOffsetSeconds);
  char line[4096];
  const std::size_t size =
      services::FormatLogLine(line, sizeof line, time, cache.exeBaseName, cache.version,
                              services::TextOrEmpty(key), services::TextOrEmpty(text));

  std::mutex& mutex = LogMutex();
  const bool locked = mutex.try_lock();
  services::AppendToLogFile(cache.logPath, line, size);
  if (locked) mutex.unlock();
}
